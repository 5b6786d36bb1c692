#pragma once
// Password hashes (Argon2id through libsodium), login tokens of 256 random bits and the hashes under
// which tokens and room passwords are kept. Nothing here logs or keeps a secret.
#include <cstddef>
#include <cstdint>
#include <string>

class Secrets {
public:
    Secrets() = delete;

    // The cost of one password hash: libsodium's interactive limits for real use, its minimum for tests.
    struct Cost {
        unsigned long long ops;
        size_t mem;
    };
    static Cost production();
    static Cost cheap();

    // Call once before anything else; false when libsodium cannot start.
    static bool init();

    // The Argon2id hash string of a password, "" when hashing failed (out of memory).
    static std::string hash_password(const std::string& pw, Cost cost);
    static bool verify_password(const std::string& hash, const std::string& pw);

    // A fresh token: 32 random bytes as 64 hexadecimal digits.
    static std::string new_token();
    // The hexadecimal BLAKE2b-256 hash of a text (tokens are stored and looked up by it).
    static std::string digest(const std::string& text);
    // A random whole number in [0, n).
    static uint32_t uniform(uint32_t n);
    // Constant-time comparison of two texts of equal length; false for different lengths.
    static bool same(const std::string& a, const std::string& b);
};
