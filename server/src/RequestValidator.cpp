// Checks request bodies and query strings against the protocol's fields and limits; throws ApiError.

#include "RequestValidator.h"

#include "ApiError.h"
#include "TextRules.h"

namespace {

ApiError badField(std::string details, const std::string& field, const std::string& message) {
    return ApiError(400, std::move(details), field + " " + message, field);
}

const nlohmann::json& member(const nlohmann::json& object, const std::string& key, const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end()) throw badField("MISSING_FIELD", path, "is required");
    return *it;
}

const std::string& stringMember(const nlohmann::json& object, const std::string& key,
                                const std::string& path) {
    const auto& value = member(object, key, path);
    if (!value.is_string()) throw badField("WRONG_TYPE", path, "must be a string");
    return value.get_ref<const std::string&>();
}

// Limits a text by its bytes or by its code points (it is already known to be valid UTF-8).
void checkLength(const std::string& value, const std::string& path, std::size_t min, std::size_t max,
                 bool countBytes) {
    const std::size_t length = countBytes ? value.size() : TextRules::utf8Length(value).value_or(0);
    const char* unit = countBytes ? " bytes" : " characters";
    if (length < min) throw badField("TOO_SHORT", path, "must be at least " + std::to_string(min) + unit);
    if (length > max) throw badField("TOO_LONG", path, "must be at most " + std::to_string(max) + unit);
}

void checkNoControls(const std::string& value, const std::string& path) {
    if (TextRules::hasControlCharacters(value)) {
        throw badField("INVALID_CHARACTERS", path, "must not contain control characters");
    }
}

std::string userName(const nlohmann::json& body) {
    const auto& value = stringMember(body, "userName", "userName");
    checkLength(value, "userName", 1, RequestValidator::maxUserNameBytes, true);
    checkNoControls(value, "userName");
    return value;
}

std::string password(const nlohmann::json& body) {
    const auto& value = stringMember(body, "password", "password");
    checkLength(value, "password", RequestValidator::minPasswordBytes, RequestValidator::maxPasswordBytes,
                true);
    return value;
}

}  // namespace

nlohmann::json RequestValidator::objectBody(std::string_view body) {
    if (!TextRules::utf8Length(body)) throw ApiError(400, "INVALID_UTF8", "the body is not valid UTF-8");
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) throw ApiError(400, "MALFORMED_JSON", "the body is not a complete JSON text");
    if (!parsed.is_object()) throw ApiError(400, "NOT_AN_OBJECT", "the body must be a JSON object");
    return parsed;
}

RequestValidator::Registration RequestValidator::registration(std::string_view text) {
    const auto body = objectBody(text);
    Registration result;
    result.displayName = stringMember(body, "displayName", "displayName");
    checkLength(result.displayName, "displayName", 1, maxDisplayNameChars, false);
    checkNoControls(result.displayName, "displayName");
    result.userName = userName(body);
    result.password = password(body);
    return result;
}

RequestValidator::SignIn RequestValidator::signIn(std::string_view text) {
    const auto body = objectBody(text);
    SignIn result;
    result.userName = userName(body);
    result.password = password(body);
    return result;
}

RequestValidator::Event RequestValidator::event(std::string_view text) {
    const auto body = objectBody(text);
    const auto& key = stringMember(body, "eventKey", "eventKey");
    Event result;
    if (key == "UPDATE_VERSION") {
        result.key = EventKey::updateVersion;
        return result;
    }
    if (key == "fix_game") {
        result.key = EventKey::fixGame;
        return result;
    }
    if (key != "SAVE_PLAYER") throw badField("UNKNOWN_EVENT", "eventKey", "is not a known event key");
    result.key = EventKey::savePlayer;
    const auto& attributes = member(body, "attributes", "attributes");
    if (!attributes.is_object()) throw badField("WRONG_TYPE", "attributes", "must be an object");

    const auto& xu = stringMember(attributes, "XU", "attributes.XU");
    switch (TextRules::parseInt64(xu, result.xu)) {
        case TextRules::IntegerParse::ok:
            break;
        case TextRules::IntegerParse::notAnInteger:
            throw badField("NOT_AN_INTEGER", "attributes.XU", "must be decimal integer text");
        case TextRules::IntegerParse::outOfRange:
            throw badField("OUT_OF_RANGE", "attributes.XU", "does not fit a signed 64-bit integer");
    }
    result.name = stringMember(attributes, "NAME", "attributes.NAME");
    checkLength(result.name, "attributes.NAME", 0, maxNameChars, false);
    return result;
}

std::size_t RequestValidator::count(std::string_view query) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.substr(0, 6) != "count=") continue;
        std::int64_t value = 0;
        switch (TextRules::parseInt64(pair.substr(6), value)) {
            case TextRules::IntegerParse::ok:
                break;
            case TextRules::IntegerParse::notAnInteger:
                throw badField("NOT_AN_INTEGER", "count", "must be a decimal integer");
            case TextRules::IntegerParse::outOfRange:
                throw badField("OUT_OF_RANGE", "count", "must be from 1 to 100");
        }
        if (value < 1 || value > static_cast<std::int64_t>(maxCount)) {
            throw badField("OUT_OF_RANGE", "count", "must be from 1 to 100");
        }
        return static_cast<std::size_t>(value);
    }
    return maxCount;
}
