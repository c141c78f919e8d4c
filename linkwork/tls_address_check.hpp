#pragma once

#include <mbedtls/x509_crt.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linkwork {

// The bytes of an IPv4 or IPv6 address literal (4 or 16), or empty for a host name.
std::optional<std::vector<std::uint8_t>> addressLiteralBytes(const std::string& host);

// True when one of the certificate's subjectAltName iPAddress entries is `address` (the bytes
// from addressLiteralBytes). The TLS library's own host check compares names only, so a device
// reached by its address is checked here against the addresses its certificate names.
bool certificateNamesAddress(const mbedtls_x509_crt& certificate,
                             const std::vector<std::uint8_t>& address);

}  // namespace linkwork
