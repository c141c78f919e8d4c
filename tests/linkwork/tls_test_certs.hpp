#pragma once

#include <string>

namespace linkwork_test {

// Certificates made once per test run with the openssl tool, in a private temp folder removed
// at exit: a test CA with a server certificate for "localhost", a second CA that signed nothing
// the server shows, and a self-signed server certificate.
struct TlsTestCerts {
    std::string dir;
    std::string caCert;
    std::string otherCaCert;
    std::string serverCert;
    std::string serverKey;
    std::string selfSignedCert;
    std::string selfSignedKey;
    bool ok = false;

    static const TlsTestCerts& get();
};

}  // namespace linkwork_test
