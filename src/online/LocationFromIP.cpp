#include "online/LocationFromIP.h"

#include <nlohmann/json.hpp>

#include "common/SettingsKeys.h"
#include "online/FlagFiles.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/WebRequest.h"

namespace cascade {
namespace {

// A geolocation answer is a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxAnswerBytes = size_t{16} * 1024;

}  // namespace

std::string LocationFromIP::Location() {
    Settings& settings = Settings::instance();
    if (settings.getString(Keys::country).empty()) {
        settings.setString(Keys::country, "Earth");
        settings.setString(Keys::flag, kDefaultFlag);
        settings.setString(Keys::city, "Ruins ");
        settings.save();
    }
    return settings.getString(Keys::country);
}

Routine LocationFromIP::RequestLocation() {
    Location();
    auto request = WebRequest::Get(url);
    co_await request->wait();
    const HttpResponse& response = request->response();
    if (!request->succeeded() || !response.hasContentType("application/json") ||
        response.body.size() > kMaxAnswerBytes) {
        Log::info("Location lookup: no location (" + request->errorText() + ")");
        co_return;
    }
    const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    if (!answer.is_object()) {
        Log::info("Location lookup: the answer is not a JSON object");
        co_return;
    }
    Settings& settings = Settings::instance();
    settings.setString(Keys::infoUser, response.body);
    settings.save();

    // Each field is stored as it is read; the first one missing or unusable ends the lookup.
    const auto text = [&answer](const char* field) -> std::optional<std::string> {
        const auto found = answer.find(field);
        if (found == answer.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const auto country = text("country_name");
    if (!country) co_return;
    settings.setString(Keys::country, *country);
    settings.save();
    const auto flagLink = text("flag");
    const std::optional<std::string> flag = flagLink ? FlagFiles::FlagName(*flagLink) : std::nullopt;
    if (!flag) {
        if (flagLink) Log::warning("Location lookup: the flag link names no flag file: " + *flagLink);
        co_return;
    }
    settings.setString(Keys::flag, *flag);
    settings.save();
    const auto city = text("city");
    if (city) {
        settings.setString(Keys::city, *city);
        settings.save();
    }
    // The picture itself comes from the app's own flag folder, whatever host the answer's link names.
    if (!FlagFiles::CheckExistFile(FlagFiles::PathFlag(), *flag))
        co_await FlagFiles::DownAndSaveSprite(FlagLink + *flag);
}

}  // namespace cascade
