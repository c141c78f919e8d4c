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
    // Signed by the CA, naming the device by address only (subjectAltName iPAddress):
    // 127.0.0.1 and ::1, or only 127.0.0.2; both with addressKey.
    std::string addressCert;
    std::string otherAddressCert;
    std::string addressKey;
    bool ok = false;

    static const TlsTestCerts& get();
};

}  // namespace linkwork_test
