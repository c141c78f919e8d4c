#include "linkwork/tcp_socket_io.hpp"

#include <array>

#include <boost/asio/connect.hpp>

#include "linkwork/logger.hpp"

namespace linkwork {
namespace {

using boost::asio::ip::tcp;

// An IPv6 literal as written in a URI keeps its brackets; the resolver wants it bare.
std::string withoutBrackets(const std::string& host) {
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
    auto state = std::make_shared<ConnectState>();
    auto done = [state](const boost::system::error_code& ec, auto&&...) {
        state->completed = true;
        state->ec = ec;
    };

    const std::string target = withoutBrackets(host);
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(target, ec);
    if (!ec) {
        stream.async_connect(tcp::endpoint(address, port), done);
    } else {
        tcp::resolver resolver(ioContext);
        const auto endpoints = resolver.resolve(target, std::to_string(port), ec);
        if (ec) {
            logger_->error("{}", ec.message());
            return false;
        }
        boost::asio::async_connect(stream, endpoints, done);
    }
    runFor(timeoutDuration(getTimeout()));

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
    return true;
}

void TcpSocketIO::doClose() {
    try {
        stream.shutdown(tcp::socket::shutdown_send);
        // Take what is already waiting without waiting for more, so the close is not a reset.
        auto scratch = std::make_shared<std::array<std::uint8_t, 256>>();
        stream.async_receive(boost::asio::buffer(*scratch),
                             [scratch](const boost::system::error_code&, std::size_t) {});
        runFor(std::chrono::nanoseconds(0));
        stream.shutdown(tcp::socket::shutdown_receive);
    } catch (const boost::system::system_error& e) {
        logger_->error("{}", e.what());
    }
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

bool TcpSocketIO::setNoDelay(bool on) {
    return setSocketOption(tcp::no_delay(on), "nodelay", on);
}

bool TcpSocketIO::setKeepAlive(bool on) {
    return setSocketOption(boost::asio::socket_base::keep_alive(on), "keepalive", on);
}

}  // namespace linkwork
