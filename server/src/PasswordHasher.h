#pragma once
// Argon2id password hashing and verification through libsodium (slow: run on the hash worker pool).

#include <cstddef>
#include <string>
#include <string_view>

// Argon2id password hashes through libsodium. Costs below the documented minimum for Argon2id
// (2 passes, 19 MiB) are raised to it. Each call takes tens of milliseconds: call it on the hash
// worker pool, never on a network thread.
class PasswordHasher {
public:
    static constexpr unsigned long long minPasses = 2;
    static constexpr std::size_t minMemoryMiB = 19;

    PasswordHasher(unsigned long long passes, std::size_t memoryMiB);

    std::string hash(std::string_view password) const;
    bool verify(const std::string& storedHash, std::string_view password) const;
    // Does the work of one verification against a hash no password matches, so that a sign-in
    // for an unknown user name takes as long as one with a wrong password.
    void verifyNothing(std::string_view password) const;

    unsigned long long passes() const { return passes_; }
    std::size_t memoryBytes() const { return memoryBytes_; }

private:
    unsigned long long passes_;
    std::size_t memoryBytes_;
    std::string decoyHash_;
};
