#include "deskrun_vestra/ws_rpc_session.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <limits>

#include "classic/rpc/invoke_classic_call.hpp"
#include "classic/rpc/rpc_log_mask.hpp"
#include "linkwork/logger.hpp"

namespace deskrun {

namespace {

const char* kind_of(bool text) { return text ? "text" : "binary"; }

}  // namespace

ws_rpc_session::ws_rpc_session(std::shared_ptr<quillon::session::websocket> ws,
                               boost::asio::io_context& ioc,
                               std::shared_ptr<base_rpc_context> context)
    : logger_(linkwork::getLogger(linkwork::objectLoggerName("ws_rpc_session", this))),
      ws_(std::move(ws)),
      ioc_(ioc),
      context_(std::move(context)) {
    logger_->trace("{}()", "ws_rpc_session");
}

ws_rpc_session::~ws_rpc_session() { logger_->trace("{}()", "~ws_rpc_session"); }

void ws_rpc_session::run() {
    logger_->debug("run");
    do_read();
}

void ws_rpc_session::do_read() {
    auto message = std::make_shared<std::string>();
    ws_->async_read(
        boost::asio::dynamic_buffer(*message, std::numeric_limits<std::size_t>::max()),
        [self = shared_from_this(), message](boost::beast::error_code ec, std::size_t, bool text) {
            self->on_read(ec, *message, text);
        });
}

void ws_rpc_session::on_read(boost::beast::error_code ec, const std::string& message, bool text) {
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_read", ec.message());
        return;
    }
    boost::system::error_code parse_error;
    auto request = std::make_shared<boost::json::value>(boost::json::parse(message, parse_error));
    if (parse_error) {
        logger_->trace("{} got <- {} message of {} bytes ", "on_read", kind_of(text),
                       message.size());
        logger_->error("{} invalid json makes me sad...", "on_read");
        write(std::make_shared<const std::string>(kParseErrorText), text);
        return;
    }
    if (logger_->should_log(spdlog::level::trace)) {
        logger_->trace("{} got <- {} message: {} ", "on_read", kind_of(text),
                       boost::json::serialize(vestra::masked_for_log(*request)));
    }
    // Runs on the context's executor; the reply goes back to the I/O thread for writing. No
    // read is started until the reply has been written: one request in flight per session.
    context_->post([self = shared_from_this(), request, text] {
        boost::json::value response;
        auto* iface = self->context_->interface();
        if (const auto* batch = request->if_array()) {
            self->logger_->trace("about to call {} calls in batch", batch->size());
            boost::json::array answers;
            answers.reserve(batch->size());
            for (const auto& element : *batch) {
                boost::json::value answer;
                vestra::invoke_classic_call(iface, element, answer);
                answers.push_back(std::move(answer));
            }
            response = std::move(answers);
        } else {
            self->logger_->trace("about to call single rpc");
            vestra::invoke_classic_call(iface, *request, response);
        }
        auto reply = std::make_shared<const std::string>(boost::json::serialize(response));
        std::string log_text;
        if (self->logger_->should_log(spdlog::level::trace)) {
            auto masked = vestra::masked_for_log(response);
            vestra::mask_secret_reads(*request, masked);
            log_text = boost::json::serialize(masked);
        }
        boost::asio::post(self->ioc_, [self, reply, text, log_text = std::move(log_text)] {
            if (!log_text.empty()) {
                self->logger_->trace("{} -> put {} message: {} ", "on_read", kind_of(text),
                                     log_text);
            }
            self->write(reply, text);
        });
    });
}

void ws_rpc_session::write(std::shared_ptr<const std::string> text, bool is_text) {
    ws_->async_write(
        boost::asio::buffer(*text), is_text,
        [self = shared_from_this(), text](boost::beast::error_code ec, std::size_t bytes) {
            self->on_write(ec, bytes);
        });
}

void ws_rpc_session::on_write(boost::beast::error_code ec, std::size_t) {
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_write", ec.message());
        return;
    }
    do_read();
}

}  // namespace deskrun
