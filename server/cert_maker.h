#pragma once
// A self-signed certificate and its private key for a first TLS server: an EC P-256 key, the name as
// the common name and as the DNS alternative name, valid for ten years. The key file is written with
// mode 0600.
#include <string>

class CertMaker {
public:
    CertMaker() = delete;
    // Writes DIR/server.crt and DIR/server.key. False with err when something could not be made or written.
    static bool write(const std::string& dir, const std::string& name, std::string* err);
    // The same pair as PEM texts (tests).
    static bool make(const std::string& name, std::string& cert_pem, std::string& key_pem);
};
