// Random session tokens and the hash under which they are stored.

#include "SessionTokens.h"

#include <sodium.h>

#include <algorithm>

// Makes random session tokens, checks the shape of a received one without looking it up, and turns
// a token into its 32-byte storage key.
std::string SessionTokens::generate() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // 32 bytes are 256 bits, at 6 bits a character 43 characters, which is tokenLength; the buffer
    // has one more for the terminating null.
    char encoded[sodium_base64_ENCODED_LEN(sizeof bytes, variant)];
    sodium_bin2base64(encoded, sizeof encoded, bytes, sizeof bytes, variant);
    sodium_memzero(bytes, sizeof bytes);
    return encoded;
}

bool SessionTokens::wellFormed(std::string_view token) {
    return token.size() == tokenLength && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

SessionTokens::Hash SessionTokens::hash(std::string_view token) {
    Hash out;
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return out;
}
