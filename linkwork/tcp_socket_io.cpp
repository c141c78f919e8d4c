/*
 * Opens a TCP connection by looking up the host and trying the addresses found, all against one
 * deadline taken from the transport timeout. The connect is started asynchronously and driven by
 * runFor, so doOpen can give up while it is still pending. A successful open sets the socket
 * options and then allows blocking reads; doClose reverses this, half-closes, drains a little
 * input and closes the stream.
 */
#include "linkwork/tcp_socket_io.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/connect.hpp>
#include <chrono>
#include <cstring>
#include <vector>

#include "linkwork/deadline_time.hpp"
#include "linkwork/host_lookup.hpp"
#include "linkwork/logger.hpp"

namespace linkwork {
namespace {

using boost::asio::ip::tcp;

// An IPv6 literal as written in a URI keeps its brackets; the resolver wants it bare.
std::string withoutBrackets(const std::string& host) {
    // The size test comes first because front() and back() are undefined on an empty string.
    // "[::1]" becomes "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

}  // namespace

TcpSocketIO::TcpSocketIO(std::string host, std::uint16_t port)
    : ASIOLayer(getLogger(objectLoggerName("TcpSocketIO", this)), ioTraceMerged()),
      host(std::move(host)),
      port(port) {}

TcpSocketIO::~TcpSocketIO() { close(); }

bool TcpSocketIO::doOpen() {
    struct ConnectState {
        bool completed = false;
        boost::system::error_code ec;
    };
    // Shared with the handler, which may run after this call has given up at the deadline; a local
    // variable would be gone by then.
    auto state = std::make_shared<ConnectState>();
    auto done = [state](const boost::system::error_code& ec, auto&&...) {
        state->completed = true;
        state->ec = ec;
    };

    // The lookup of a name and the connect share one deadline: a hanging lookup cannot hold
    // the open past the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeoutDuration(getTimeout());
    const HostLookup found = lookUpHost(withoutBrackets(host), std::to_string(port), deadline);
    if (found.status != HostLookup::Status::Found) {
        logger_->error("{}", found.error);
        return false;
    }
    std::vector<tcp::endpoint> endpoints;
    for (const HostAddress& address : found.addresses) {
        tcp::endpoint endpoint;
        // The endpoint's data is the raw socket address, so family, address and port arrive in one
        // copy.
        std::memcpy(endpoint.data(), &address.address, address.length);
        endpoint.resize(address.length);
        endpoints.push_back(endpoint);
    }
    // Tries the endpoints in order until one connects; the handler runs once, with the last error
    // if none did.
    boost::asio::async_connect(stream, endpoints, done);
    // The connect gets what the lookup left: of 5 s with 2 s spent, 3 s remain. The clamp turns a
    // deadline already passed into zero rather than a negative wait.
    runFor(std::max(std::chrono::nanoseconds(0),
                    std::chrono::nanoseconds(deadline - std::chrono::steady_clock::now())));

    // Not completed means that time ran out; closing the stream also cancels the pending connect.
    if (!state->completed || state->ec) {
        try {
            stream.close();
        } catch (const boost::system::system_error& e) {
            logger_->error("{}", e.what());
        }
        return false;
    }
    setNoDelay(true);
    setKeepAlive(true);
    allowBlockingReads();
    return true;
}

void TcpSocketIO::doClose() {
    forgetBlockingReads();
    try {
        // A throw here, as on a socket that is not connected, skips the drain but still reaches
        // the close below.
        stream.shutdown(tcp::socket::shutdown_send);
        // Take what is already waiting without waiting for more, so the close is not a reset.
        auto scratch = std::make_shared<std::array<std::uint8_t, 256>>();
        // The handler's copy of the pointer keeps the buffer alive for as long as the receive is
        // pending.
        stream.async_receive(boost::asio::buffer(*scratch),
                             [scratch](const boost::system::error_code&, std::size_t) {});
        runFor(std::chrono::nanoseconds(0));
        stream.shutdown(tcp::socket::shutdown_receive);
    } catch (const boost::system::system_error& e) {
        logger_->error("{}", e.what());
    }
    // A separate try, so that a failed shutdown cannot leave the socket open.
    try {
        stream.close();
    } catch (const boost::system::system_error& e) {
        logger_->error("{}", e.what());
    }
}

template <typename Option>
bool TcpSocketIO::setSocketOption(const Option& option, const char* word, bool on) {
    boost::system::error_code ec;
    stream.set_option(option, ec);
    if (ec) logger_->error("unable to set {} {} option for socket: {}", word, on, ec.message());
    logger_->info("set socket {} to {}", word, on);
    return !ec;
}

bool TcpSocketIO::setNoDelay(bool on) { return setSocketOption(tcp::no_delay(on), "nodelay", on); }

bool TcpSocketIO::setKeepAlive(bool on) {
    return setSocketOption(boost::asio::socket_base::keep_alive(on), "keepalive", on);
}

}  // namespace linkwork
