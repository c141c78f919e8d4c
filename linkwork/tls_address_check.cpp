/*
 * Supplies the address side of certificate checking: one function turns a host text into raw
 * network-order bytes, the other looks for those bytes among the certificate's alternative names.
 * A host that yields no bytes is a name and has nothing to compare here.
 */
#include "linkwork/tls_address_check.hpp"

#include <arpa/inet.h>
#include <mbedtls/asn1.h>

#include <algorithm>

namespace linkwork {

namespace {

// subjectAltName's GeneralName choice iPAddress: [7] OCTET STRING.
constexpr int kSanIpAddress = 7;

}  // namespace

std::optional<std::vector<std::uint8_t>> addressLiteralBytes(const std::string& host) {
    std::uint8_t bytes[16] = {};
    if (::inet_pton(AF_INET, host.c_str(), bytes) == 1) {
        return std::vector<std::uint8_t>(bytes, bytes + 4);
    }
    if (::inet_pton(AF_INET6, host.c_str(), bytes) == 1) {
        return std::vector<std::uint8_t>(bytes, bytes + 16);
    }
    return std::nullopt;
}

bool certificateNamesAddress(const mbedtls_x509_crt& certificate,
                             const std::vector<std::uint8_t>& address) {
    // The list head is embedded in the certificate, so a certificate without alternative names
    // still gives one node, with a null buffer that the first test skips.
    for (const mbedtls_x509_sequence* san = &certificate.subject_alt_names; san != nullptr;
         san = san->next) {
        const mbedtls_x509_buf& entry = san->buf;
        if (entry.p == nullptr ||
            (entry.tag & MBEDTLS_ASN1_TAG_CLASS_MASK) != MBEDTLS_ASN1_CONTEXT_SPECIFIC ||
            (entry.tag & MBEDTLS_ASN1_TAG_VALUE_MASK) != kSanIpAddress) {
            continue;
        }
        // Comparing lengths first keeps std::equal inside the entry and stops a 4-byte address
        // from matching the start of a 16-byte one.
        if (entry.len == address.size() && std::equal(address.begin(), address.end(), entry.p)) {
            return true;
        }
    }
    return false;
}

}  // namespace linkwork
