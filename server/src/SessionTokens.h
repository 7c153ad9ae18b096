#pragma once
// Random session tokens and the hash under which they are stored.

#include <array>
#include <string>
#include <string_view>

// Session tokens: 256 random bits as 43 characters of URL-safe Base64. Only their BLAKE2b hash
// is stored, so a copy of the database cannot be used to act as a player.
class SessionTokens {
public:
    using Hash = std::array<unsigned char, 32>;
    static constexpr std::size_t tokenLength = 43;

    static std::string generate();
    static bool wellFormed(std::string_view token);
    static Hash hash(std::string_view token);
};
