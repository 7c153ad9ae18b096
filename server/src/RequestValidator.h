#pragma once
// Checks request bodies and query strings against the protocol's fields and limits; throws ApiError.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Turns request bodies and query strings into checked values, or throws ApiError naming what is
// wrong. Holds the protocol's field limits.
class RequestValidator {
public:
    static constexpr std::size_t maxUserNameBytes = 128;
    static constexpr std::size_t maxDisplayNameChars = 64;
    static constexpr std::size_t minPasswordBytes = 8;
    static constexpr std::size_t maxPasswordBytes = 1024;
    static constexpr std::size_t maxNameChars = 128;
    static constexpr std::size_t maxCount = 100;

    struct Registration {
        std::string displayName;
        std::string userName;
        std::string password;
    };
    struct SignIn {
        std::string userName;
        std::string password;
    };
    enum class EventKey { savePlayer, updateVersion, fixGame };
    struct Event {
        EventKey key = EventKey::fixGame;
        std::int64_t xu = 0;  // SAVE_PLAYER only
        std::string name;     // SAVE_PLAYER only
    };

    static Registration registration(std::string_view body);
    static SignIn signIn(std::string_view body);
    static Event event(std::string_view body);

    // The `count` parameter of a query string ("count=5&x=y"); 100 when absent. Bodies and the
    // query are refused when they give one key twice (DUPLICATE_KEY).
    static std::size_t count(std::string_view query);

private:
    static nlohmann::json objectBody(std::string_view body);
};
