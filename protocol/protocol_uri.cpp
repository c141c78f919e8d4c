/*
 * Turns the text of a connection URI into a transport, a configured framing protocol or single
 * values, and builds such texts for discovered devices. The text goes through parseConnectUri
 * first, and the readers then pick settings out of the query with getQueryValue. Bad settings fall
 * back to defaults instead of failing, so the log is where a mistyped value shows up. No state is
 * kept between calls apart from the static loggers, whose level functionLogger sets again on each
 * use.
 */
#include "protocol/protocol_uri.hpp"

#include <fmt/core.h>
#include <spdlog/logger.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <cstdint>
#include <optional>

#include "linkwork/io_layer.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/number_text.hpp"
#include "linkwork/uri_parts.hpp"
#include "messages/format_message.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"

namespace vestra {

namespace {

constexpr std::int32_t kBadTimeoutMessage = 6;
constexpr std::int32_t kUsingDefaultMessage = 4;
// The largest value that still fits the signed 64-bit timeouts, so the casts from unsigned below
// keep the number intact.
constexpr std::uint64_t kMaxMilliseconds = INT64_MAX;

// The logger of one function of this file, made once and switched by the transport library's
// 0x10 switch at every call.
spdlog::logger& functionLogger(const std::shared_ptr<spdlog::logger>& logger) {
    logger->set_level(linkwork::freeFunctionLogging() ? spdlog::level::debug : spdlog::level::off);
    return *logger;
}

// The port part read digit by digit; empty for no digits or a value above 65535.
std::optional<std::uint16_t> readPort(std::string_view text) {
    std::uint32_t value = 0;
    bool overflow = false;
    bool any = false;
    // Stops at the first character that is not a digit, so "80x" reads as 80. Once a value passes
    // 65535 the overflow flag stays set and value stops growing, so a very long number cannot wrap
    // round into a valid port.
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        any = true;
        const std::uint32_t next = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (overflow || next > 0xFFFF) {
            overflow = true;
        } else {
            value = next;
        }
    }
    if (!any || overflow) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::pair<std::string, std::uint16_t> hostPort(const boost::urls::url_view& uri) {
    static const auto logger = linkwork::getLogger("vestra::getUriHostPort");
    auto& log = functionLogger(logger);
    std::string host = uri.host();
    std::optional<std::uint16_t> port;
    if (uri.has_port()) {
        port = readPort(uri.port());
    }
    // A missing port and an unreadable one are treated alike: both log the error and give 7778,
    // while the host is kept as the URI has it.
    if (!port) {
        log.error("Empty/bad port value. Using default `{}`", kDefaultDevicePort);
        port = kDefaultDevicePort;
    }
    return {std::move(host), *port};
}

}  // namespace

std::optional<boost::urls::url> parseConnectUri(std::string_view text) {
    return linkwork::parseAbsoluteUri(text);
}

std::unique_ptr<linkwork::IoLayer> getIoLayerFromString(const std::string& uri) {
    return linkwork::IoLayer::createFromURI(uri);
}

std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri,
                                                       std::unique_ptr<linkwork::IoLayer> io) {
    static const auto logger = linkwork::getLogger("vestra::getProtocolFromString");
    auto& log = functionLogger(logger);
    const auto parsed = parseConnectUri(uri);
    if (!parsed) {
        log.info("fallback to protocol v1");
        return std::make_unique<ProtocolV1>(std::move(io));
    }
    if (!getQueryValue(*parsed, "byte_timeout").empty()) {
        log.warn("byte_timeout deprecated, only timeout used");
    }
    // The match is exact and case-sensitive: "V2", a misspelling or no protocol key at all gives
    // V1. Of the URI's settings V2 takes only the timeout; V1 takes the rest through
    // applyProtocolV1Settings.
    if (getQueryValue(*parsed, "protocol") == "v2") {
        log.info("protocol v2");
        auto protocol = std::make_unique<ProtocolV2>(std::move(io));
        protocol->setTimeout(getTimeout(*parsed));
        return protocol;
    }
    log.info("protocol v1");
    auto protocol = std::make_unique<ProtocolV1>(std::move(io));
    applyProtocolV1Settings(*protocol, *parsed);
    return protocol;
}

void applyProtocolV1Settings(ProtocolV1& protocol, const boost::urls::url_view& uri) {
    // The timeout has to be set first. It is the default for ack_timeout, and setAckTimeout
    // compares against it. With timeout=5000 and no ack_timeout both become 5000, and ProtocolV1
    // reads equal values as no separate limit for the ACK.
    protocol.setTimeout(getTimeout(uri));
    protocol.setCheckStateType(getCheckStateType(uri));
    protocol.setAckTimeout(getACKTimeout(uri, protocol.getTimeout()));
    protocol.setPlainTransferAuto(getQueryValue(uri, "plain_transfer") == "auto");
}

std::int64_t getTimeout(const boost::urls::url_view& uri) {
    static const auto logger = linkwork::getLogger("vestra::getTimeout");
    auto& log = functionLogger(logger);
    const auto value =
        linkwork::parseUnsignedDecimal(getQueryValue(uri, "timeout"), kMaxMilliseconds);
    if (value) {
        log.info("timeout: {}", *value);
        return static_cast<std::int64_t>(*value);
    }
    const int lang = getLanguage();
    log.error("{}", formatMessage(kBadTimeoutMessage, lang, "???"));
    log.error("{}", formatMessage(kUsingDefaultMessage, lang, kDefaultUriTimeoutMs));
    return kDefaultUriTimeoutMs;
}

std::int64_t getACKTimeout(const boost::urls::url_view& uri, std::int64_t defaultMs) {
    static const auto logger = linkwork::getLogger("vestra::getACKTimeout");
    auto& log = functionLogger(logger);
    const std::string text = getQueryValue(uri, "ack_timeout");
    // An absent or empty ack_timeout is normal and returns the default silently; only a text that
    // does not parse is logged as an error.
    if (text.empty()) {
        return defaultMs;
    }
    const auto value = linkwork::parseUnsignedDecimal(text, kMaxMilliseconds);
    if (!value) {
        log.error("invalid ack_timeout value");
        return defaultMs;
    }
    log.info("ack_timeout: {}", *value);
    return static_cast<std::int64_t>(*value);
}

std::int32_t getCheckStateType(const boost::urls::url_view& uri) {
    static const auto logger = linkwork::getLogger("vestra::getCheckStateType");
    auto& log = functionLogger(logger);
    const std::string text = getQueryValue(uri, "enq_mode");
    // Only the first character counts, so "1" and "10" both enforce the check, while "0", "true"
    // or an absent key leave it automatic.
    const std::int32_t type = !text.empty() && text[0] == '1' ? ProtocolV1::kCheckStateEnforced
                                                              : ProtocolV1::kCheckStateAuto;
    log.info("enq_mode: {}", type == ProtocolV1::kCheckStateEnforced ? "enforced" : "auto");
    return type;
}

std::string getQueryValue(const boost::urls::url_view& uri, const std::string& key) {
    boost::urls::encoding_opts opts;
    opts.space_as_plus = true;
    // The first parameter with this key decides, even if it is empty: "a=&a=5" gives an empty
    // text. A key without "=" also gives an empty text, so callers cannot tell it from an absent
    // one.
    for (const auto& param : uri.params(opts)) {
        if (param.key == key) {
            return param.has_value ? param.value : std::string();
        }
    }
    return {};
}

std::string getUriScheme(const std::string& uri) {
    const auto parsed = parseConnectUri(uri);
    return parsed ? std::string(parsed->scheme()) : std::string();
}

std::string getUriPath(const std::string& uri) {
    const auto parsed = parseConnectUri(uri);
    if (!parsed) {
        return {};
    }
    if (parsed->has_authority()) {
        std::string host = parsed->host();
        if (!host.empty()) {
            return host;
        }
    }
    return parsed->path();
}

std::string getUriQueryValue(const std::string& uri, const std::string& key) {
    const auto parsed = parseConnectUri(uri);
    return parsed ? getQueryValue(*parsed, key) : std::string();
}

std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri,
                                                     const std::string& defaultHost) {
    const auto parsed = parseConnectUri(uri);
    // defaultHost is used only when the text does not parse. A URI that parses but has an empty
    // host returns that empty host.
    if (!parsed) {
        return {defaultHost, kDefaultDevicePort};
    }
    return hostPort(*parsed);
}

bool isConnectUriValid(const std::string& uri) {
    static const auto logger = linkwork::getLogger("vestra::isConnectUriValid");
    auto& log = functionLogger(logger);
    // Checks only that the text parses as an absolute URI; the scheme and the settings are not
    // examined.
    if (parseConnectUri(uri)) {
        log.info("io_url looks good");
        return true;
    }
    log.info("io_url looks bad");
    return false;
}

std::string formatTcpUri(const DiscoveredTcpDevice& device) {
    return fmt::format("tcp://{}:{}?timeout={}&protocol={}", device.address, device.tcpPort,
                       kDefaultUriTimeoutMs, "v1");
}

std::string formatSerialUri(const DiscoveredSerialDevice& device) {
    return fmt::format("serial://{}?timeout={}&baudrate={}&protocol={}", device.portName,
                       kDefaultUriTimeoutMs, device.baudRate,
                       device.protocolFlag == 1 ? "v2" : "v1");
}

}  // namespace vestra
