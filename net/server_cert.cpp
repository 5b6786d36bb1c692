#include "net/server_cert.h"

// The certificate of the server this installation plays on: the file named by the CMake option
// CAROM_SERVER_CERT_FILE when the build was configured with one, else the text below (the whole PEM
// text, from "-----BEGIN CERTIFICATE-----" to "-----END CERTIFICATE-----").
#ifdef CAROM_SERVER_CERT_INC
const char* ServerCert::PEM =
#include CAROM_SERVER_CERT_INC
    ;
#else
const char* ServerCert::PEM = R"PEM()PEM";
#endif
