/*
 * Listens on one endpoint and turns accepted sockets into HTTP sessions. run prepares the acceptor
 * and starts the first accept, whose handler calls on_accept; that starts the next accept at once
 * or, after a shortage, a timer that does so later. The handlers of both hold a shared pointer to
 * the listener, so it must be owned by one before run is called and stays alive as long as the
 * loop goes on.
 */
#pragma once

#include <spdlog/logger.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>
#include <string>

#include "linkwork/logger.hpp"
#include "quillon/accept_pause.hpp"
#include "quillon/http_session.hpp"
#include "quillon/options.hpp"
#include "quillon/router.hpp"

namespace quillon {

// Opens the listening socket and accepts connections for ever. One thread runs the I/O context:
// the connections' handlers never run at once, and need no strand to keep them apart (a strand
// would cost every handler a trip through its queue).
template <class IoContext = boost::asio::io_context>
class listener : public std::enable_shared_from_this<listener<IoContext>> {
  public:
    listener(IoContext& ioc, boost::asio::ip::tcp::endpoint endpoint,
             std::shared_ptr<quillon::router> r, session_options options = {})
        : ioc_(ioc),
          acceptor_(ioc),
          pause_timer_(acceptor_.get_executor()),
          endpoint_(endpoint),
          router_(std::move(r)),
          options_(options),
          logger_(linkwork::getLogger(linkwork::objectLoggerName("listener", this))) {
        logger_->set_level(spdlog::level::debug);
        logger_->info("{}(ep: {}:{} ", "listener", endpoint_.address().to_string(),
                      endpoint_.port());
    }
    virtual ~listener() = default;

    // Opens, binds and listens, then starts accepting; false with `ec` set by the failed step.
    bool run(boost::beast::error_code& ec) {
        logger_->trace("{}()", "run");
        // Logs and answers true only when the step just made set the error code, so run stops at
        // the first failure.
        const auto failed = [&](const char* step) {
            if (!ec) return false;
            logger_->error("{}, {}: {}", "run", step, ec.message());
            return true;
        };
        acceptor_.open(endpoint_.protocol(), ec);
        if (failed("open")) return false;
        // Has to precede bind to have an effect; on POSIX systems it lets a restarted server take
        // its port while old connections are still in TIME_WAIT.
        acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
        if (failed("reuse_address")) return false;
        acceptor_.bind(endpoint_, ec);
        if (failed("bind")) return false;
        // Asks for the longest backlog the system offers; connections wait there while accepting
        // is paused.
        acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
        if (failed("listen")) return false;
        logger_->info("start accepting incoming connections ");
        do_accept();
        return true;
    }

    // The bound endpoint (its port when the endpoint asked for port 0).
    boost::asio::ip::tcp::endpoint local_endpoint() const {
        // A failure gives a default endpoint with port 0 instead of an exception, for example
        // before the acceptor is open.
        boost::beast::error_code ec;
        return acceptor_.local_endpoint(ec);
    }

    // A shortage returns early, because the timer will start the next accept. Other errors are
    // logged and accepting goes on at once, without resetting the count of shortages.
    virtual void on_accept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket) {
        if (ec && accept_pause::is_exhaustion(ec)) return pause_accepting(ec);
        if (ec) {
            logger_->error("{}: {}", "on_accept", ec.message());
        } else {
            // Comes before the endpoint lookup, because the accept itself went through even if the
            // peer has already left.
            pause_.on_success();
            boost::beast::error_code remote_ec;
            // Fails when the peer has disconnected in the meantime. No session is made then, and
            // the socket closes as it goes out of scope.
            const auto remote = socket.remote_endpoint(remote_ec);
            if (remote_ec) {
                logger_->error("{}: unable to get remote endpoint: {}", "on_accept",
                               remote_ec.message());
            } else {
                logger_->debug("{}: {}:{}", "on_accept", remote.address().to_string(),
                               remote.port());
                // The number caps how far the buffer may grow; it is not an initial size.
                boost::beast::flat_buffer buffer{4096};
                auto session = std::make_shared<session::http>(std::move(socket), std::move(buffer),
                                                               *router_, options_);
                // The local pointer is gone after this block; from here the session's own pending
                // handlers keep it alive.
                session->impl().run();
            }
        }
        do_accept();
    }

  private:
    // The pending connection stays in the backlog: accepting again at once would fail again.
    void pause_accepting(const boost::beast::error_code& ec) {
        // Three shortages in a row wait 100, 200 and 400 ms; one accept that goes through brings
        // the next wait back to 100.
        const auto delay = pause_.on_failure();
        logger_->error("{}: {}: accepting paused for {} ms ({} failed in a row)", "on_accept",
                       ec.message(), delay.count(), pause_.failures());
        pause_timer_.expires_after(delay);
        pause_timer_.async_wait(
            [self = this->shared_from_this()](boost::beast::error_code) { self->do_accept(); });
    }

    void do_accept() {
        // The executor given here becomes that of the new socket, so the session's handlers run on
        // the same context.
        acceptor_.async_accept(ioc_.get_executor(), [self = this->shared_from_this()](
                                                        boost::beast::error_code ec,
                                                        boost::asio::ip::tcp::socket socket) {
            self->on_accept(ec, std::move(socket));
        });
    }

    // Held by reference, so the context must outlive the listener.
    IoContext& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_timer_;
    accept_pause pause_;
    boost::asio::ip::tcp::endpoint endpoint_;
    std::shared_ptr<quillon::router> router_;
    session_options options_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace quillon
