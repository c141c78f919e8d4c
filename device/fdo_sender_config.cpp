/*
 * Supplies fallback OFD settings and checks that a host string has the form of a host name or an
 * address literal.
 */
#include "device/fdo_sender_config.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

#include "commands/default_settings.hpp"

namespace vestra {

FDOSenderConfig defaultFDOSenderConfig() {
    FDOSenderConfig config;
    config.host = settings::ofdHost();
    config.port = settings::ofdPort();
    config.password = static_cast<std::int32_t>(settings::sysAdminPassword());
    return config;
}

bool isHostNameOrAddress(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // 253 characters is the longest DNS name in text form; brackets are already removed and do not
    // count.
    if (host.empty() || host.size() > 253) return false;
    boost::system::error_code ec;
    boost::asio::ip::make_address(std::string(host), ec);
    // Literals are accepted before the character test, which would refuse the colons of IPv6.
    if (!ec) return true;
    const bool nameChars = std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
    return nameChars && host.front() != '.' && host.front() != '-' &&
           host.find("..") == std::string_view::npos;
}

}  // namespace vestra
