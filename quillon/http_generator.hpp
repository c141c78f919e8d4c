/*
 * Hides a response's body type behind a virtual interface, so one write loop can send text and
 * JSON alike. The writer calls prepare for the next buffers, sends them, reports the bytes sent
 * through consume, and repeats until is_done. The outer class forwards each call to a shared
 * implementation, so copies of it share one serializer and its progress.
 */
#pragma once

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/span.hpp>
#include <boost/beast/http/serializer.hpp>
#include <cstddef>
#include <memory>
#include <utility>

#include "quillon/response.hpp"

namespace quillon {

// A response on its way out: the session writes it piece by piece (head, body pieces, chunk
// framing) without ever building the whole message text.
class http_generator {
  public:
    using const_buffers_type = boost::beast::span<const boost::asio::const_buffer>;

    class generator {
      public:
        virtual ~generator() = default;
        virtual const_buffers_type prepare(boost::system::error_code& ec) = 0;
        virtual void consume(std::size_t n) = 0;
        virtual bool keep_alive() const = 0;
        virtual bool need_eof() const = 0;
        virtual unsigned status() const = 0;
        virtual bool is_done() const = 0;
    };

    template <class Body, class Fields>
    class generator_impl final : public generator {
      public:
        // The serializer keeps a reference to message_, so message_ has to be declared before it
        // and the object has to stay where make_shared built it.
        explicit generator_impl(boost::beast::http::response<Body, Fields>&& message)
            : message_(std::move(message)), serializer_(message_) {}

        const_buffers_type prepare(boost::system::error_code& ec) override {
            // Cleared first, so that an error raised before the visitor runs yields an empty span
            // instead of the previous buffers.
            count_ = 0;
            if (serializer_.is_done()) return {};
            serializer_.next(ec, [this](boost::system::error_code&, const auto& buffers) {
                // Copies buffer descriptors, not bytes, and at most 16 of them. Buffers past the
                // sixteenth are not lost: consume reports only what was offered, so the serializer
                // presents the rest at the next prepare.
                for (auto it = boost::asio::buffer_sequence_begin(buffers);
                     it != boost::asio::buffer_sequence_end(buffers) && count_ < buffers_.size();
                     ++it) {
                    buffers_[count_++] = *it;
                }
            });
            return {buffers_.data(), count_};
        }
        void consume(std::size_t n) override {
            // Never consumes more than the last prepare offered: with 300 bytes offered, an n of
            // 500 consumes 300.
            serializer_.consume(
                std::min(n, boost::asio::buffer_size(const_buffers_type{buffers_.data(), count_})));
        }
        bool keep_alive() const override { return message_.keep_alive(); }
        bool need_eof() const override { return message_.need_eof(); }
        unsigned status() const override { return message_.result_int(); }
        bool is_done() const override { return serializer_.is_done(); }

      private:
        boost::beast::http::response<Body, Fields> message_;
        boost::beast::http::serializer<false, Body, Fields> serializer_;
        std::array<boost::asio::const_buffer, 16> buffers_{};
        std::size_t count_ = 0;
    };

    http_generator(string_response&& response);
    http_generator(json_response&& response);

    bool is_done() const { return impl_->is_done(); }
    const_buffers_type prepare(boost::system::error_code& ec) { return impl_->prepare(ec); }
    void consume(std::size_t n) { impl_->consume(n); }
    bool keep_alive() const { return impl_->keep_alive(); }
    bool need_eof() const { return impl_->need_eof(); }
    unsigned status() const { return impl_->status(); }

  private:
    std::shared_ptr<generator> impl_;
};

}  // namespace quillon
