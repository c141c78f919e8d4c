/*
 * Turns a connection URI into the transport that serves it. The scheme alone picks the class, and
 * only the chosen branch reads the host, port or query values it needs. The caller owns the result
 * and gets a stub, not null, for a bad URI; the reason shows only in the log, and only with
 * free-function logging on.
 */
#include <spdlog/logger.h>

#include "linkwork/io_layer.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/serial_io.hpp"
#include "linkwork/ssl_socket_io.hpp"
#include "linkwork/stub_io_layer.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "linkwork/uri_parts.hpp"

namespace linkwork {

std::unique_ptr<IoLayer> IoLayer::createFromURI(const std::string& uri) {
    static const auto logger = getLogger("linkwork::IoLayer::createFromURI");
    logger->set_level(freeFunctionLogging() ? spdlog::level::debug : spdlog::level::off);

    // Tested before parsing because neither is an absolute URI, and both are wanted uses of the
    // stub, not mistakes to log.
    if (uri.empty() || uri == "stub") return std::make_unique<StubIoLayer>();
    const auto parsed = parseAbsoluteUri(uri);
    if (!parsed) {
        logger->info("io_url looks bad: {}", uri);
        return std::make_unique<StubIoLayer>();
    }
    // Only a view, so parsed must stay alive for as long as url is used.
    const boost::urls::url_view url = *parsed;
    const std::string scheme(url.scheme());
    const std::string devicePart = getUriPath(url);
    logger->info("io_url looks good: {}", uri);
    logger->info("type: {}", scheme);
    logger->info("path: {}", devicePart);

    if (scheme == "serial") {
        const std::int32_t baudRate = getUriBaudRate(url, *logger);
        const StopBits stopBits = getUriStopBits(url, *logger);
        const Parity parity = getUriParity(url, *logger);
        return std::make_unique<SerialIO>(devicePart, baudRate, 8, stopBits, parity,
                                          FlowControl::NoFlowControl);
    }
    if (scheme == "tcp") {
        auto [host, port] = getUriHostPort(url);
        return std::make_unique<TcpSocketIO>(bareHost(host), port);
    }
    if (scheme == "ssl" || scheme == "tls") {
        auto [host, port] = getUriHostPort(url);
        const std::string verification = getUriQueryValue(url, "verification");
        // Only these two exact words turn verification off; another value, such as "Skip" or
        // "false", leaves it on.
        const bool verify = verification != "skip" && verification != "ignore";
        return std::make_unique<SslSocketIO>(bareHost(host), port, getUriQueryValue(url, "ca_path"),
                                             verify, getUriQueryValue(url, "cn_host"));
    }
    logger->error("invalid uri scheme: {}, returning stub iolayer", scheme);
    return std::make_unique<StubIoLayer>();
}

}  // namespace linkwork
