/*
 * Drives quillon's websocket sessions over real sockets: each test starts a server of its own,
 * connects a Beast client or sends a raw request, and checks what comes back. The /ws rule runs an
 * EchoHandler, which reports the end of its session through a promise shared with the fixture.
 * Tests on closing and timeouts wait on that promise, because the server runs on another thread. A
 * promise takes one value and gives out one future, so each serves a single session and a single
 * wait.
 */
#include "quillon/websocket_session.hpp"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "tests/quillon/raw_client.hpp"
#include "tests/quillon/test_routes.hpp"
#include "tests/quillon/test_server.hpp"

namespace quillon_test {
namespace {

using namespace std::chrono_literals;
namespace beast = boost::beast;
using quillon::session::websocket;

// Echoes every message with its type until a read fails; the failure is reported once.
class EchoHandler : public std::enable_shared_from_this<EchoHandler> {
  public:
    static websocket::handler_type make(std::shared_ptr<std::promise<beast::error_code>> ended) {
        return [ended](std::shared_ptr<websocket> ws) {
            // After this function returns, the pending completion handler keeps the object alive
            // through its `self` capture. When a read or write fails no new operation starts, and
            // the object is freed with its session pointer.
            auto self = std::make_shared<EchoHandler>();
            self->ws_ = std::move(ws);
            self->ended_ = ended;
            self->read();
        };
    }

  private:
    void read() {
        // dynamic_buffer appends, so without the clear an echo would start with the previous
        // messages. Clearing is allowed here because the next read starts only after the write of
        // message_ has completed.
        message_.clear();
        ws_->async_read(boost::asio::dynamic_buffer(message_),
                        [self = shared_from_this()](beast::error_code ec, std::size_t, bool text) {
                            if (ec) return self->ended_->set_value(ec);
                            self->ws_->async_write(boost::asio::buffer(self->message_), text,
                                                   [self](beast::error_code ec, std::size_t) {
                                                       if (ec) return self->ended_->set_value(ec);
                                                       self->read();
                                                   });
                        });
    }

    std::shared_ptr<websocket> ws_;
    std::shared_ptr<std::promise<beast::error_code>> ended_;
    std::string message_;
};

class WebsocketSession : public ::testing::Test {
  protected:
    // The body runs after all members are initialized, so `ended` is set although it is declared
    // after `server`. The rule holds its own share of the promise, since `ended` is destroyed
    // before the server.
    WebsocketSession() { server.router().add_websocket_rule("/ws", EchoHandler::make(ended)); }

    // A real websocket client after its handshake with `target`.
    struct Client {
        boost::asio::io_context ioc;
        beast::websocket::stream<boost::asio::ip::tcp::socket> ws{ioc};
        beast::websocket::response_type answer;
    };
    std::unique_ptr<Client> connect(const std::string& target) {
        // On the heap because an io_context cannot be moved and `ws` refers to the one beside it.
        // The connect and handshake overloads used here throw on failure, so a returned client is
        // connected.
        auto client = std::make_unique<Client>();
        client->ws.next_layer().connect(
            {boost::asio::ip::make_address("127.0.0.1"), server.port()});
        setReceiveTimeout(client->ws.next_layer(), 3000ms);
        client->ws.handshake(client->answer, "127.0.0.1", target);
        return client;
    }

    beast::error_code waitEnd() {
        // get_future throws on a second call for the same promise, so a test can call waitEnd
        // once.
        auto future = ended->get_future();
        if (future.wait_for(3s) != std::future_status::ready) return beast::error::timeout;
        return future.get();
    }

    TestServer server{testRoutes(), fastOptions()};
    std::shared_ptr<std::promise<beast::error_code>> ended =
        std::make_shared<std::promise<beast::error_code>>();
};

TEST_F(WebsocketSession, HandshakeAnswerCarriesTheServerField) {
    auto client = connect("/ws");
    EXPECT_EQ(client->answer.result_int(), 101);
    EXPECT_EQ(client->answer[beast::http::field::server], quillon::server_name);
}

TEST_F(WebsocketSession, TextAndBinaryMessagesKeepTheirType) {
    auto client = connect("/ws");
    for (const bool text : {true, false, true}) {
        // The length is given because the bytes start with a NUL, at which a plain C string would
        // end.
        const std::string message = text ? "{\"hello\":1}" : std::string("\x00\x01\xff", 3);
        client->ws.text(text);
        client->ws.write(boost::asio::buffer(message));
        // A new buffer each round, as read appends to what is already there.
        beast::flat_buffer reply;
        client->ws.read(reply);
        EXPECT_EQ(beast::buffers_to_string(reply.data()), message);
        EXPECT_EQ(client->ws.got_text(), text);
    }
}

TEST_F(WebsocketSession, FragmentedMessageIsReadWhole) {
    auto client = connect("/ws");
    // false leaves the message open, so "abc" and "def" travel as parts of one message; the
    // handler's read completes only after the second, and one echo comes back.
    client->ws.write_some(false, boost::asio::buffer(std::string{"abc"}));
    client->ws.write_some(true, boost::asio::buffer(std::string{"def"}));
    beast::flat_buffer reply;
    client->ws.read(reply);
    EXPECT_EQ(beast::buffers_to_string(reply.data()), "abcdef");
}

TEST_F(WebsocketSession, PeerCloseEndsTheRead) {
    auto client = connect("/ws");
    client->ws.close(beast::websocket::close_code::normal);
    EXPECT_EQ(waitEnd(), beast::websocket::error::closed);
}

// A peer that never reads answers no ping: the session closes it at the idle timeout.
TEST_F(WebsocketSession, SilentPeerIsClosedAtTheIdleTimeout) {
    auto client = connect("/ws");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waitEnd(), beast::error::timeout);
    // The clock starts after the client's handshake, when the session's idle time may already be
    // running, so the bound sits below the 600 ms of fastOptions.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
}

// A peer that keeps a read pending answers the pings and stays connected.
TEST_F(WebsocketSession, PeerAnsweringPingsStaysConnected) {
    auto client = connect("/ws");
    client->ws.next_layer().non_blocking(false);
    beast::flat_buffer reply;
    beast::error_code read_ec;
    client->ws.async_read(reply, [&](beast::error_code ec, std::size_t) { read_ec = ec; });
    // Lasts 2.5 idle timeouts of 600 ms. No message has been sent, so the read must still be
    // pending and read_ec unset.
    client->ioc.run_for(1500ms);
    EXPECT_FALSE(read_ec) << read_ec.message();
    client->ws.write(boost::asio::buffer(std::string{"still here"}));
    // run_for returns at once on a stopped context, so it is restarted first. The read begun above
    // then completes with the echo.
    client->ioc.restart();
    client->ioc.run_for(1000ms);
    EXPECT_EQ(beast::buffers_to_string(reply.data()), "still here");
}

TEST_F(WebsocketSession, TargetsWithoutRuleAre404) {
    server.router().add_websocket_rule("/gone", EchoHandler::make(ended));
    server.router().remove_websocket_matched("/gone");
    // The rule is for the target as a whole: a query string makes another target; a GET rule
    // for the same path does not take upgrades.
    for (const char* target : {"/ws?x=1", "/gone", "/text", "/ws/"}) {
        RawClient client{server.port()};
        client.send(
            std::string{"GET "} + target +
            " HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
            "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        const auto answer = client.readResponse();
        EXPECT_EQ(answer.result_int(), 404) << target;
        // The 404 body repeats the target as sent, query string included.
        EXPECT_EQ(answer.body(), target) << target;
    }
}

TEST_F(WebsocketSession, SecondRuleForATargetReplacesTheFirst) {
    auto second = std::make_shared<std::promise<beast::error_code>>();
    server.router().add_websocket_rule("/ws", EchoHandler::make(second));
    auto client = connect("/ws");
    client->ws.close(beast::websocket::close_code::normal);
    // Waits on `second` because waitEnd would watch the promise of the replaced rule.
    auto future = second->get_future();
    ASSERT_EQ(future.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(future.get(), beast::websocket::error::closed);
}

TEST_F(WebsocketSession, UpgradeWithoutKeyIsRefusedByTheHandshake) {
    RawClient client{server.port()};
    client.send(
        "GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n");
    const auto answer = client.readResponse();
    // 400 and not 404: the target has a rule, so the request gets as far as the websocket
    // handshake, which needs Sec-WebSocket-Key.
    EXPECT_EQ(answer.result_int(), 400);
    EXPECT_EQ(answer[beast::http::field::server], quillon::server_name);
    // The handler never ran.
    EXPECT_EQ(ended->get_future().wait_for(100ms), std::future_status::timeout);
}

}  // namespace
}  // namespace quillon_test
