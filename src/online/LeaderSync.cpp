// The leaderboard download of BackendManager: the top list and the block around the player, each turned into
// records keyed by row.
#include <optional>

#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LeaderManager.h"
#include "platform/BackendClient.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace cascade {
namespace {

using Json = nlohmann::json;

// A missing field and one of another type both give an empty text, which callers treat as unknown.
std::string textOf(const Json& entry, const char* field) {
    const auto it = entry.find(field);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int64_t> integerOf(const Json& entry, const char* field) {
    const auto it = entry.find(field);
    if (it == entry.end()) return std::nullopt;
    // A whole number is taken as it is and a fraction is cut off, so 1500.0 gives 1500; a number
    // sent as text is refused.
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
    return std::nullopt;
}

// "city - country"; one of them alone when the other is unknown.
std::string locationText(const std::string& city, const std::string& country) {
    if (city.empty()) return country;
    if (country.empty()) return city;
    return city + " - " + country;
}

std::vector<std::string> splitBars(const std::string& text) {
    // Empty parts are kept so that the positions hold: "Ann||France|fr.png" gives four parts with
    // an empty city, and the location becomes "France".
    std::vector<std::string> parts(1);
    for (const char ch : text) {
        if (ch == '|')
            parts.emplace_back();
        else
            parts.back().push_back(ch);
    }
    return parts;
}

// Name, location and flag of one entry, from its "NAME" text (nickname|city|country|flag).
void fillName(LeaderBoard& record, const Json& entry, const std::string& name) {
    const std::vector<std::string> parts = splitBars(name);
    // With fewer than four parts the whole text is the nickname, and the place comes from the
    // entry's own "city" and "country" fields. No flag is set then.
    if (parts.size() < 4) {
        record.setDisplayName(name);
        record.setLocation(locationText(textOf(entry, "city"), textOf(entry, "country")));
        return;
    }
    record.setDisplayName(parts[0]);
    record.setLocation(locationText(parts[1], parts[2]));
    // A flag name that is not a plain file name counts as no flag: nothing is looked for or fetched.
    const std::optional<std::string> flag = FlagFiles::FlagName(parts[3]);
    // The name must come back from FlagName unchanged; one it would alter is not used.
    if (!flag || *flag != parts[3]) return;
    if (FlagFiles::CheckExistFile(FlagFiles::PathFlag(), *flag)) {
        record.setFlag(*flag);
    } else if (LeaderManager* screen = LeaderManager::Instance()) {
        // The record stays without a flag for now. The screen remembers the user id and sets the
        // flag once the file has arrived.
        screen->DownloadFlag(*flag, record.UserId());
    }
}

struct Entry {
    int64_t rank;
    int64_t score;
    std::string userId;
    std::string name;
    // Points into the parsed answer, so an Entry must not outlive it; LeaderResult builds its
    // records before it returns.
    const Json* json;
};

// The entries of an answer, or nothing when one lacks its rank, "XU" or "NAME".
std::optional<std::vector<Entry>> entriesOf(const Json& data) {
    std::vector<Entry> entries;
    if (!data.is_array()) return std::nullopt;
    for (const Json& item : data) {
        // One bad entry rejects the whole answer, so a list with silent holes is not built. An
        // empty array is valid and gives no entries, and a missing "userId" is allowed.
        if (!item.is_object()) return std::nullopt;
        const auto rank = integerOf(item, "rank");
        const auto score = integerOf(item, "XU");
        const auto name = item.find("NAME");
        if (!rank || !score || name == item.end() || !name->is_string()) return std::nullopt;
        entries.push_back({*rank, *score, textOf(item, "userId"), name->get<std::string>(), &item});
    }
    return entries;
}

std::shared_ptr<LeaderBoard> recordOf(const Entry& entry, int64_t rank) {
    auto record = std::make_shared<LeaderBoard>();
    // The id must be set before fillName, which hands it to DownloadFlag for a missing flag file.
    record->setUserId(entry.userId);
    record->setScore(entry.score);
    record->setRank(rank);
    fillName(*record, *entry.json, entry.name);
    return record;
}

}  // namespace

void BackendManager::SyncLeader(TypeLeader typeLeader, const LeaderAction& actionSuccess,
                                const Action& actionFailed) {
    BackendClient& client = BackendClient::instance();
    if (!client.authenticated()) {
        const Handle<BackendManager> self(this);
        // Before sign-in the request is put off: the listener repeats the call with copies of both
        // actions, since the caller's references may be gone by then. It tests authentication
        // again, so a failed sign-in does not start the request.
        client.setAuthenticationListener([self, typeLeader, actionSuccess, actionFailed](const std::string&) {
            if (self && BackendClient::instance().authenticated())
                self->SyncLeader(typeLeader, actionSuccess, actionFailed);
        });
        return;
    }
    const bool aroundMe = typeLeader == TypeLeader::MyRank;
    client.leaderboard(
        aroundMe, kLeaderEntries,
        [typeLeader, actionSuccess, actionFailed](const BackendClient::LeaderboardResponse& answer) {
            if (answer.hasErrors) {
                // The replace handler matters for text that is not valid UTF-8, on which dump
                // would throw by default.
                Log::info("Error Retrieving Leaderboard Data..." +
                          answer.errors.dump(-1, ' ', false, Json::error_handler_t::replace));
                if (actionFailed) actionFailed();
                return;
            }
            const std::optional<LeaderMap> result =
                LeaderResult(answer.data, typeLeader, Settings::instance().getString(Keys::myId));
            if (!result) {
                Log::info("Leaderboard answer without rank, XU or NAME in an entry: ignored");
                return;
            }
            // An answer with no usable entry does not reach the screen, so the rows already shown
            // are not cleared and SavePlayerPrefs gets at least one record.
            if (actionSuccess && !result->empty()) actionSuccess(*result, typeLeader);
        });
}

std::optional<LeaderMap> BackendManager::LeaderResult(const Json& data, TypeLeader typeLeader,
                                                      const std::string& myId) {
    const std::optional<std::vector<Entry>> entries = entriesOf(data);
    if (!entries) return std::nullopt;
    LeaderMap result;
    if (typeLeader == TypeLeader::Top) {
        for (const Entry& entry : *entries) {
            // Top entries are keyed by their rank, so ranks outside the list are skipped; if two
            // entries share a rank, the later one replaces the earlier.
            if (entry.rank < 1 || entry.rank > kLeaderEntries) continue;
            result[static_cast<int>(entry.rank)] = recordOf(entry, entry.rank);
        }
        return result;
    }
    // The block of a hundred ranks that holds the player, keyed by the place within it.
    int64_t mine = 0;
    for (const Entry& entry : *entries)
        if (!myId.empty() && entry.userId == myId) mine = entry.rank;
    // Subtracting 1 first keeps rank 100 in the first block. Rank 250 gives block 200, so with 100
    // entries the kept ranks are 201 to 300 and rank 205 gets key 5. A player not found in the
    // answer gets the first block.
    const int64_t block = mine > 0 ? (mine - 1) / 100 * 100 : 0;
    const int64_t low = block + 1;
    const int64_t high = low + std::min<int64_t>(static_cast<int64_t>(entries->size()), 99);
    for (const Entry& entry : *entries) {
        if (entry.rank < low || entry.rank > high) continue;
        result[static_cast<int>(entry.rank - block)] = recordOf(entry, entry.rank);
    }
    return result;
}

}  // namespace cascade
