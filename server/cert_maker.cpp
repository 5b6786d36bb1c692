/*
 * Builds a self-signed server certificate with OpenSSL and stores it next to its key. make does
 * the work in memory and returns both as PEM text; write calls it, then creates the folder and the
 * two files. Each OpenSSL result feeds one ok flag, and the objects are freed at the end whether
 * or not a step failed.
 */
#include "server/cert_maker.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "engine/core/paths.h"

namespace {

std::string bio_text(BIO* b) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool CertMaker::make(const std::string& name, std::string& cert_pem, std::string& key_pem) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    bool ok = key && x;
    if (ok) {
        // X.509 versions count from zero: 2 means version 3, which extensions need.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(time(nullptr)));
        // Starts an hour back, so a peer whose clock runs a little behind still accepts it.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 3650);
        X509_set_pubkey(x, key);
        X509_NAME* n = X509_get_subject_name(x);
        ok = X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0) == 1;
        // Issuer and subject are the same name, as self-signing requires.
        X509_set_issuer_name(x, n);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ("DNS:" + name).c_str());
        ok = ok && ext && X509_add_ext(x, ext, -1) == 1;
        if (ext) X509_EXTENSION_free(ext);
        // Signing comes last, because the signature covers the fields set above.
        ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
    }
    if (ok) {
        BIO* b = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_X509(b, x) == 1;
        cert_pem = bio_text(b);
        BIO_free(b);
        b = BIO_new(BIO_s_mem());
        ok = ok && PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        key_pem = bio_text(b);
        BIO_free(b);
    }
    X509_free(x);
    EVP_PKEY_free(key);
    return ok;
}

bool CertMaker::write(const std::string& dir, const std::string& name, std::string* err) {
    std::string cert, key;
    if (name.empty() || !make(name, cert, key)) {
        if (err) *err = "인증서를 만들지 못했어요";
        return false;
    }
    if (!Paths::make_dirs(dir)) {
        if (err) *err = "폴더를 만들지 못했어요: " + dir;
        return false;
    }
    if (!Paths::atomic_write(dir + "/server.key", key, err, 0600)) return false;
    return Paths::atomic_write(dir + "/server.crt", cert, err, 0644);
}
