/*
 * Turns a URI text into the pieces a transport needs. parseAbsoluteUri accepts or refuses the text
 * and repairs misread host names; the getters then read the device path, host, port and serial
 * settings from the parsed result. Parity, stop bits and baud rate go through getUriQueryValue, so
 * for them the first of several equal keys counts and an empty value is the same as a missing one.
 * Unusable settings give defaults rather than failures.
 */
#include "linkwork/uri_parts.hpp"

#include <spdlog/logger.h>

#include <array>
#include <boost/url/parse.hpp>
#include <optional>

#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/number_text.hpp"

namespace linkwork {
namespace {

// The port part read digit by digit; a value passing 65535 is an overflow, not wrapped.
std::optional<std::uint16_t> readPort(std::string_view text) {
    std::uint32_t value = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        anyDigit = true;
        const std::uint32_t next = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Because value stays at or below 65535, next cannot exceed 655359 and fits 32 bits. The
        // flag must stick: in "655361" the step to 65536 is rejected with value still 6553, and
        // without the flag the final 1 would give an acceptable 65531.
        if (overflow || next > 0xFFFF) {
            overflow = true;
        } else {
            value = next;
        }
    }
    if (!anyDigit || overflow) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// One accepted spelling and its code; several spellings may share a code, as "1" and "one" do.
template <typename Code>
struct Word {
    std::string_view text;
    Code code;
};

constexpr std::array<Word<Parity>, 5> kParityWords{{
    {"none", Parity::NoParity},
    {"even", Parity::EvenParity},
    {"odd", Parity::OddParity},
    {"space", Parity::SpaceParity},
    {"mark", Parity::MarkParity},
}};

constexpr std::array<Word<StopBits>, 6> kStopBitsWords{{
    {"1", StopBits::OneStop},
    {"one", StopBits::OneStop},
    {"2", StopBits::TwoStop},
    {"two", StopBits::TwoStop},
    {"1.5", StopBits::OneAndHalfStop},
    {"one-half", StopBits::OneAndHalfStop},
}};

template <typename Code, std::size_t N>
Code lookUp(const boost::urls::url_view& uri, std::string_view key,
            const std::array<Word<Code>, N>& words, Code fallback, std::string_view fallbackWord,
            const char* badLine, spdlog::logger& logger) {
    const std::string value = getUriQueryValue(uri, key);
    // A missing or empty parameter takes the fallback silently; only an unknown word is logged.
    // The comparison is exact, so "Even" is an unknown word.
    if (value.empty()) return fallback;
    for (const auto& w : words) {
        if (w.text == value) return w.code;
    }
    // The format text arrives as a parameter, so fmt cannot check it at compile time. It may hold
    // only one automatic field, since value is the only argument.
    logger.error(fmt::runtime(badLine), value);
    logger.error("Using default `{}`", fallbackWord);
    return fallback;
}

}  // namespace

std::optional<boost::urls::url> parseAbsoluteUri(std::string_view text) {
    // The parse result only refers to the caller's text; the url built from it owns a copy that
    // can be edited and returned.
    const auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) return std::nullopt;
    boost::urls::url url(*parsed);
    // After an authority a path is empty or starts with '/': anything else is the rest of a
    // name the library took for an address.
    const std::string path(url.encoded_path());
    if (!url.has_authority() || path.empty() || path.front() == '/') return url;
    // Only a host read as IPv4 can be the cut-off start of a name. With a port already present,
    // the path cannot be the rest of that name.
    if (url.host_type() != boost::urls::host_type::ipv4 || url.has_port()) return std::nullopt;
    const std::size_t pathStart = path.find('/');
    const std::string tail = path.substr(0, pathStart);
    const std::size_t colon = tail.find(':');
    const std::string nameRest = tail.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : tail.substr(colon + 1);
    // The path's characters are those of a name but ':' and '@'; a port is digits only.
    if (nameRest.find('@') != std::string::npos ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // Both halves are still percent-encoded, so they are joined as they are and stored through the
    // encoded setters, which do not escape them again.
    const std::string host = std::string(url.encoded_host()) + nameRest;
    url.set_encoded_path(pathStart == std::string::npos ? std::string() : path.substr(pathStart));
    url.set_encoded_host_name(host);
    if (colon != std::string::npos) url.set_port(port);
    return url;
}

std::string getUriPath(const boost::urls::url_view& uri) {
    if (uri.has_authority()) {
        std::string host = uri.host_address();
        if (!host.empty()) return host;
    }
    return uri.path();
}

std::pair<std::string, std::uint16_t> getUriHostPort(const boost::urls::url_view& uri) {
    static const auto logger = getLogger("`anonymous-namespace'::getUriHostPort");
    // The logger is created once, but its level is set on each call, so a change of the logging
    // flag takes effect at the next call.
    logger->set_level(freeFunctionLogging() ? spdlog::level::debug : spdlog::level::off);
    std::optional<std::uint16_t> port;
    if (uri.has_port()) port = readPort(uri.port());
    // A port of 0 was read successfully and is kept; only an absent result takes the default.
    if (!port) {
        logger->error("Empty/bad port value. Using default `{}`", kDefaultDevicePort);
        port = kDefaultDevicePort;
    }
    return {uri.host(), *port};
}

std::string getUriQueryValue(const boost::urls::url_view& uri, std::string_view key) {
    for (const auto& param : uri.params()) {
        // The first match ends the search even when it has no value, so a later duplicate is not
        // consulted.
        if (param.key == key) return param.has_value ? param.value : std::string();
    }
    return {};
}

std::int32_t getUriBaudRate(const boost::urls::url_view& uri, spdlog::logger& logger) {
    const std::string value = getUriQueryValue(uri, "baudrate");
    // A missing rate is only a warning, while a value that does not parse or exceeds INT32_MAX is
    // logged as an error; both give the default.
    if (value.empty()) {
        logger.warn("Empty baudrate, using default: {} ", kDefaultBaudRate);
        return kDefaultBaudRate;
    }
    // The rate goes to the port as a signed 32-bit number: anything larger would wrap.
    if (auto rate = parseUnsignedDecimal(value, INT32_MAX)) return static_cast<std::int32_t>(*rate);
    logger.error("Empty/bad baudrate `{}`", value);
    logger.warn("Using default `{}`", kDefaultBaudRate);
    return kDefaultBaudRate;
}

Parity getUriParity(const boost::urls::url_view& uri, spdlog::logger& logger) {
    return lookUp(uri, "parity", kParityWords, Parity::NoParity, "none", "Bad parity `{}`", logger);
}

StopBits getUriStopBits(const boost::urls::url_view& uri, spdlog::logger& logger) {
    return lookUp(uri, "stopbits", kStopBitsWords, StopBits::OneStop, "one", "Bad stopbits `{}`",
                  logger);
}

std::string bareHost(const std::string& host) {
    // "[fe80::1]" becomes "fe80::1"; names, IPv4 addresses and the empty string pass through
    // unchanged.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

}  // namespace linkwork
