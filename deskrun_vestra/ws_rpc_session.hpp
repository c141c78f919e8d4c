#pragma once

#include <boost/beast/core/error.hpp>
#include <memory>
#include <string>

#include "deskrun_vestra/io_loop.hpp"
#include "deskrun_vestra/reply_text.hpp"
#include "deskrun_vestra/rpc_context.hpp"
#include "deskrun_vestra/rpc_message.hpp"
#include "deskrun_vestra/server_settings.hpp"
#include "quillon/websocket_session.hpp"

namespace spdlog {
class logger;
}

namespace deskrun {

// The fixed answer to a second session on a context, byte for byte.
inline constexpr std::string_view kSessionRefusedText =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Multiple websocket sessions per instance are not allowed"},"id":null})";

// One websocket carrying JSON-RPC calls to one device context: a message (one request or a
// batch) is read on the I/O thread, carried out on the context's executor (parsed there too, so
// that no message's size or calls hold up the connections the I/O thread serves), and its reply
// written on the I/O thread as a message of the same type; only then is the next one read.
// Lives as long as an operation of it is pending.
class ws_rpc_session : public std::enable_shared_from_this<ws_rpc_session> {
  public:
    ws_rpc_session(std::shared_ptr<quillon::session::websocket> ws, io_loop& io,
                   std::shared_ptr<base_rpc_context> context, rpc_message_limits limits = {});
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
    void on_read(boost::beast::error_code ec, bool text);
    // On the context's executor: carries out the message read and keeps its reply's text.
    void dispatch_rpc_message();
    // On the I/O thread: writes the kept reply as a message of the type read.
    void send_rpc_reply();
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    // A buffer that grew for one large message or reply gives that memory back: an idle session
    // holds little.
    void release_large_buffers();

    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<quillon::session::websocket> ws_;
    io_loop& io_;
    std::shared_ptr<base_rpc_context> context_;
    const rpc_message_limits limits_;
    // One message is in flight at a time, so one set of buffers serves them all, handed from the
    // I/O thread to the executor and back: the message read, whether it was text, its reply and
    // the reply's trace.
    std::string message_;
    bool message_text_ = true;
    reply_text reply_;
    rpc_message_trace trace_;
};

}  // namespace deskrun
