// Argon2id password hashing and verification through libsodium (slow: run on the hash worker pool).

#include "PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

// Hashes passwords at a cost fixed at construction, and checks them at the cost written in the
// stored hash. The constructor also prepares the decoy that verifyNothing checks against.
PasswordHasher::PasswordHasher(unsigned long long passes, std::size_t memoryMiB)
    : passes_(std::max(passes, minPasses)), memoryBytes_(std::max(memoryMiB, minMemoryMiB) * 1024 * 1024) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    char encoded[sizeof secret * 2 + 1];
    sodium_bin2hex(encoded, sizeof encoded, secret, sizeof secret);
    // Made by hash() itself, so it carries the same costs as new hashes; passes_ and memoryBytes_
    // must be set by now.
    decoyHash_ = hash(encoded);
    sodium_memzero(secret, sizeof secret);
    sodium_memzero(encoded, sizeof encoded);
}

std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), passes_, memoryBytes_) != 0) {
        throw std::runtime_error("Argon2id hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const {
    // The salt and costs are read from storedHash, so hashes made with other settings still
    // verify; a malformed one gives false.
    return crypto_pwhash_argon2id_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const {
    verify(decoyHash_, password);
}
