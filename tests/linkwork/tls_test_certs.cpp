/*
 * Builds a throwaway set of keys and certificates by running the openssl tool, and hands out their
 * paths. The first call of get() constructs one static Made, which creates the folder, fills in
 * the paths, writes the extension files and runs the openssl steps in order. Later calls return
 * that same object. Its ok flag turns true only when each step succeeded, so callers check it
 * before using a path.
 */
#include "tests/linkwork/tls_test_certs.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace linkwork_test {

namespace {

// The command goes through a shell, which is why subjects with spaces arrive quoted. Output is
// discarded, so the exit status is the one sign of failure.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string newKey() { return "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"; }

struct Made {
    TlsTestCerts certs;

    Made() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vestra-tls-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure dir stays empty and ok stays false, so
        // the destructor has nothing to remove.
        if (::mkdtemp(pattern.data()) == nullptr) return;
        auto& c = certs;
        c.dir = pattern;
        const std::string d = c.dir + "/";
        c.caCert = d + "ca.crt";
        c.otherCaCert = d + "other-ca.crt";
        c.serverCert = d + "server.crt";
        c.serverKey = d + "server.key";
        c.selfSignedCert = d + "self.crt";
        c.selfSignedKey = d + "self.key";
        c.addressCert = d + "address.crt";
        c.otherAddressCert = d + "other-address.crt";
        c.addressKey = d + "address.key";
        // The stream is a temporary, closed at the end of the statement, so openssl later reads a
        // complete file.
        std::ofstream(d + "server.ext")
            << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
        std::ofstream(d + "address.ext")
            << "subjectAltName=IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\n";
        std::ofstream(d + "other-address.ext")
            << "subjectAltName=IP:127.0.0.2\nbasicConstraints=CA:FALSE\n";
        const auto signByCa = [&](const std::string& csr, const std::string& ext,
                                  const std::string& out) {
            return run("openssl x509 -req -days 2 -in " + csr + " -CA " + c.caCert + " -CAkey " +
                       d + "ca.key -CAcreateserial -extfile " + ext + " -out " + out);
        };
        // The && chain stops at the first failure, and the order matters: ca.key and ca.crt must
        // exist before anything is signed with them. address.csr is signed twice with different
        // extension files, so both certificates match the one addressKey.
        c.ok =
            run("openssl req -x509 " + newKey() + " -days 2 -subj '/CN=Vestra Test CA' -keyout " +
                d + "ca.key -out " + c.caCert) &&
            run("openssl req -x509 " + newKey() + " -days 2 -subj '/CN=Vestra Other CA' -keyout " +
                d + "other-ca.key -out " + c.otherCaCert) &&
            run("openssl req -new " + newKey() + " -subj /CN=localhost -keyout " + c.serverKey +
                " -out " + d + "server.csr") &&
            run("openssl x509 -req -days 2 -in " + d + "server.csr -CA " + c.caCert + " -CAkey " +
                d + "ca.key -CAcreateserial -extfile " + d + "server.ext -out " + c.serverCert) &&
            run("openssl req -x509 " + newKey() + " -days 2 -subj /CN=localhost -keyout " +
                c.selfSignedKey + " -out " + c.selfSignedCert) &&
            run("openssl req -new " + newKey() + " -subj '/CN=Vestra device' -keyout " +
                c.addressKey + " -out " + d + "address.csr") &&
            signByCa(d + "address.csr", d + "address.ext", c.addressCert) &&
            signByCa(d + "address.csr", d + "other-address.ext", c.otherAddressCert);
    }
    ~Made() {
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing filesystem_error from a destructor.
        if (!certs.dir.empty()) std::filesystem::remove_all(certs.dir, ignored);
    }
};

}  // namespace

const TlsTestCerts& TlsTestCerts::get() {
    static const Made made;
    return made.certs;
}

}  // namespace linkwork_test
