#include "online/net/server_cert.h"

// The certificate of the server this installation plays on goes here (the whole PEM text, from
// "-----BEGIN CERTIFICATE-----" to "-----END CERTIFICATE-----").
const char* ServerCert::PEM = R"PEM()PEM";
