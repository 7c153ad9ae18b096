// Checks request bodies and query strings against the protocol's fields and limits; throws ApiError.

#include "RequestValidator.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ApiError.h"
#include "TextRules.h"

namespace {

// Builds the 400 answer for the field checks below. `field` is the path the client sees, such as
// attributes.XU, and goes in twice: at the head of the message and on its own.
ApiError badField(std::string details, const std::string& field, const std::string& message) {
    return ApiError(400, std::move(details), field + " " + message, field);
}

// Looks up `key`, but reports `path`, which differs for nested fields. A key present with null
// counts as found and fails the caller's type check instead. The reference points into `object`,
// which must outlive it.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key, const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end()) throw badField("MISSING_FIELD", path, "is required");
    return *it;
}

// Converts nothing: a JSON number where text is expected is WRONG_TYPE. The reference lives only
// as long as the parsed body, so callers copy what they return.
const std::string& stringMember(const nlohmann::json& object, const std::string& key,
                                const std::string& path) {
    const auto& value = member(object, key, path);
    if (!value.is_string()) throw badField("WRONG_TYPE", path, "must be a string");
    return value.get_ref<const std::string&>();
}

// Limits a text by its bytes or by its code points (it is already known to be valid UTF-8).
void checkLength(const std::string& value, const std::string& path, std::size_t min, std::size_t max,
                 bool countBytes) {
    // The two units differ outside ASCII: a precomposed "é" is two bytes but one character. Both
    // bounds are inclusive.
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

// Counted in bytes, so four two-byte characters already reach the minimum of 8. Control characters
// are not refused here, unlike in user names.
std::string password(const nlohmann::json& body) {
    const auto& value = stringMember(body, "password", "password");
    checkLength(value, "password", RequestValidator::minPasswordBytes, RequestValidator::maxPasswordBytes,
                true);
    return value;
}

}  // namespace

// The shared first step of all body parsers. The order decides which error a client sees when
// several apply: encoding, byte-order mark, syntax, duplicate key, and last whether the top level
// is an object.
nlohmann::json RequestValidator::objectBody(std::string_view body) {
    using nlohmann::json;
    if (!TextRules::utf8Length(body)) throw ApiError(400, "INVALID_UTF8", "the body is not valid UTF-8");
    // The JSON parser would skip a byte-order mark; JSON text on the wire has none.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") {
        throw ApiError(400, "MALFORMED_JSON", "the body starts with a byte-order mark");
    }
    // The keys of each open object, to catch a key given twice (the parser would keep the last).
    std::vector<std::set<std::string>> openObjects;
    // The key being read in each open object, outermost first. It grows and shrinks together with
    // openObjects. Arrays add no level, so a repeated b in {"a":[{"b":1,"b":2}]} is reported as
    // a.b.
    std::vector<std::string> path;
    std::optional<std::string> duplicate;
    // The parser calls this as it goes. Key events come only inside an object, so back() has an
    // element there.
    const json::parser_callback_t watchKeys = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                openObjects.emplace_back();
                path.emplace_back();
                break;
            case json::parse_event_t::key: {
                auto key = parsed.get<std::string>();
                // The insert runs for each key, but only the first duplicate is kept for the
                // report. In {"attributes":{"XU":"1","XU":"2"}} the second XU fails to insert
                // while path holds attributes and XU, which gives attributes.XU.
                if (!openObjects.back().insert(key).second && !duplicate) {
                    path.back() = key;
                    std::string full;
                    for (const auto& part : path) full += (full.empty() ? "" : ".") + part;
                    duplicate = full;
                }
                path.back() = std::move(key);
                break;
            }
            case json::parse_event_t::object_end:
                openObjects.pop_back();
                path.pop_back();
                break;
            default:
                break;
        }
        // True keeps every value; the callback only observes and filters nothing out.
        return true;
    };
    // The last argument turns parse exceptions off, so a syntax error comes back as a discarded
    // value.
    json parsed = json::parse(body, watchKeys, false);
    if (parsed.is_discarded()) throw ApiError(400, "MALFORMED_JSON", "the body is not a complete JSON text");
    // Tested only after the whole text has parsed, so a body that is both malformed and has a
    // repeated key is reported as malformed.
    if (duplicate) throw badField("DUPLICATE_KEY", *duplicate, "is given more than once");
    if (!parsed.is_object()) throw ApiError(400, "NOT_AN_OBJECT", "the body must be a JSON object");
    return parsed;
}

// Checks the fields one after another and throws at the first bad one, so an error names a single
// field. Keys other than these three are ignored.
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

// Uses the same userName and password helpers as registration(), so credentials that pass the
// limits there pass them here too. Changing a helper changes both.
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
    // Event keys match exactly, including case. This one and fix_game return before `attributes`
    // is looked at, so it may be missing, and xu and name keep their defaults.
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
    // XU must be JSON text, not a number; parseInt64 writes its value straight into the result.
    // The two failures stay apart so that the client learns whether the form or the size was
    // wrong.
    switch (TextRules::parseInt64(xu, result.xu)) {
        case TextRules::IntegerParse::ok:
            break;
        case TextRules::IntegerParse::notAnInteger:
            throw badField("NOT_AN_INTEGER", "attributes.XU", "must be decimal integer text");
        case TextRules::IntegerParse::outOfRange:
            throw badField("OUT_OF_RANGE", "attributes.XU", "does not fit a signed 64-bit integer");
    }
    // NAME must be present but may be empty, as the minimum is 0. It is limited by characters, not
    // bytes, and control characters are not checked.
    result.name = stringMember(attributes, "NAME", "attributes.NAME");
    checkLength(result.name, "attributes.NAME", 0, maxNameChars, false);
    return result;
}

// Walks the pairs between ampersands. For "x=y&count=5" the first pass skips x=y and leaves
// "count=5", the second keeps "5", and the empty rest ends the loop.
std::size_t RequestValidator::count(std::string_view query) {
    std::optional<std::string_view> given;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Only the exact prefix counts: "Count=5" or a bare "count" is passed over like any
        // unknown parameter, and nothing is percent-decoded.
        if (pair.substr(0, 6) != "count=") continue;
        if (given) throw badField("DUPLICATE_KEY", "count", "is given more than once");
        given = pair.substr(6);
    }
    if (!given) return maxCount;
    std::int64_t value = 0;
    switch (TextRules::parseInt64(*given, value)) {
        case TextRules::IntegerParse::ok:
            break;
        case TextRules::IntegerParse::notAnInteger:
            throw badField("NOT_AN_INTEGER", "count", "must be a decimal integer");
        case TextRules::IntegerParse::outOfRange:
            throw badField("OUT_OF_RANGE", "count", "must be from 1 to 100");
    }
    // Compared as signed numbers before the cast, since a negative value would become a huge
    // size_t.
    if (value < 1 || value > static_cast<std::int64_t>(maxCount)) {
        throw badField("OUT_OF_RANGE", "count", "must be from 1 to 100");
    }
    return static_cast<std::size_t>(value);
}
