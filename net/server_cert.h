#pragma once
// The pinned certificate of the game server: the PEM text of its self-signed X.509 certificate, which
// carries the server's TLS name. An installation carries the certificate of its own server; while it is
// blank, no "wss://" connection can be made.
struct ServerCert {
    ServerCert() = delete;
    // Points at the built-in text; tests point it at a certificate of their own.
    static const char* PEM;
};
