#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <string>

#include "deskrun_vestra/rpc_context.hpp"
#include "quillon/websocket_session.hpp"

namespace spdlog {
class logger;
}

namespace deskrun {

// The fixed answers of the JSON-RPC websocket server, byte for byte.
inline constexpr std::string_view kSessionRefusedText =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Multiple websocket sessions per instance are not allowed"},"id":null})";
inline constexpr std::string_view kParseErrorText =
    R"({"jsonrpc":"2.0","error":{"code": -32700,"message":"Parse error"},"id":null})";

// Whether a message may be answered on the I/O thread, which every connection shares: only one
// that cannot reach the device and is small (a batch of at most kIoThreadBatch calls). Anything
// else runs on the device context's executor, in order with the context's other calls.
inline constexpr std::size_t kIoThreadBatch = 64;
// A message longer than this is even parsed on the context's executor.
inline constexpr std::size_t kIoThreadMessageBytes = 64 * 1024;
bool answers_on_io_thread(const boost::json::value& message);

// One websocket carrying JSON-RPC calls to one device context: a message (one request or a
// batch) is read, run on the context's executor, answered in a message of the same type, and
// only then is the next one read. Lives as long as an operation of it is pending.
class ws_rpc_session : public std::enable_shared_from_this<ws_rpc_session> {
  public:
    ws_rpc_session(std::shared_ptr<quillon::session::websocket> ws, boost::asio::io_context& ioc,
                   std::shared_ptr<base_rpc_context> context);
    ~ws_rpc_session();
    ws_rpc_session(const ws_rpc_session&) = delete;
    ws_rpc_session& operator=(const ws_rpc_session&) = delete;

    void run();

    // Bytes the session's message and reply buffers hold between messages: at most
    // kKeptBufferBytes each once a reply has been written.
    std::size_t buffer_capacity() const;
    static constexpr std::size_t kKeptBufferBytes = 64 * 1024;

  private:
    void do_read();
    void on_read(boost::beast::error_code ec, const std::string& message, bool text);
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    // Parses the message read; on a fault keeps the parse-error text as the reply and answers
    // false.
    bool parse_message(boost::json::value& request, boost::json::storage_ptr storage = {});
    // A buffer that grew for one large message or reply gives that memory back: an idle session
    // holds little.
    void release_large_buffers();
    // Carries out the calls of one message (a request or a batch) and keeps the reply's text
    // for send_rpc_reply; runs where the context lets it (its executor, or here when idle).
    void dispatch_rpc_message(const boost::json::value& request);
    // On the I/O thread: writes the kept reply as a message of the type read.
    void send_rpc_reply();

    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<quillon::session::websocket> ws_;
    boost::asio::io_context& ioc_;
    std::shared_ptr<base_rpc_context> context_;
    // One message is in flight at a time, so one set of buffers serves them all: the message
    // being read, whether it was text, and the reply being written (with its log text).
    std::string message_;
    bool message_text_ = true;
    std::string reply_;
    std::string reply_log_;
};

}  // namespace deskrun
