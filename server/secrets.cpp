/*
 * Wraps libsodium for password hashing, tokens, digests and comparisons. init() must succeed
 * first; after that the functions share no state of their own. Tokens and digests both leave as
 * text through hex().
 */
#include "server/secrets.h"

#include <sodium.h>

#include <vector>

namespace {

std::string hex(const unsigned char* p, size_t n) {
    // sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters, cut back to 64
    // afterwards.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.resize(n * 2);
    return out;
}

}  // namespace

Secrets::Cost Secrets::production() {
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

Secrets::Cost Secrets::cheap() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

// sodium_init gives 1 when it has already run, so a repeated call still counts as success.
bool Secrets::init() { return sodium_init() >= 0; }

std::string Secrets::hash_password(const std::string& pw, Cost cost) {
    char out[crypto_pwhash_STRBYTES];
    // The result carries its own salt and cost, so verify_password needs neither and older hashes
    // still verify after the cost changes.
    if (crypto_pwhash_str_alg(out, pw.data(), pw.size(), cost.ops, cost.mem, crypto_pwhash_ALG_ARGON2ID13) !=
        0)
        return "";
    return out;
}

bool Secrets::verify_password(const std::string& hash, const std::string& pw) {
    // An empty hash, which is what a failed hash_password returns, matches no password.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
}

std::string Secrets::new_token() {
    unsigned char b[32];
    randombytes_buf(b, sizeof b);
    std::string t = hex(b, sizeof b);
    sodium_memzero(b, sizeof b);
    return t;
}

std::string Secrets::digest(const std::string& text) {
    unsigned char h[crypto_generichash_BYTES];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    return hex(h, sizeof h);
}

bool Secrets::same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

uint32_t Secrets::uniform(uint32_t n) { return n ? randombytes_uniform(n) : 0; }
