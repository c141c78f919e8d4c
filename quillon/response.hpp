#pragma once

#include <array>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/serializer.hpp>
#include <boost/json/value.hpp>
#include <boost/optional/optional.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

namespace detail {

// A body holding a JSON value, written compactly 1024 bytes at a time; its size is not known
// before it is written, so HTTP/1.1 sends it chunked.
struct json_body {
    using value_type = boost::json::value;

    class writer {
      public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& value)
            : value_(value) {}

        void init(boost::system::error_code& ec) {
            serializer_.reset(&value_);
            ec = {};
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& ec) {
            ec = {};
            if (serializer_.done()) return boost::none;
            const auto piece = serializer_.read(buffer_.data(), buffer_.size());
            return std::make_pair(const_buffers_type{piece.data(), piece.size()},
                                  !serializer_.done());
        }

      private:
        const value_type& value_;
        boost::json::serializer serializer_;
        std::array<char, 1024> buffer_{};
    };
};

}  // namespace detail

using request = boost::beast::http::request<boost::beast::http::string_body>;
using string_response = boost::beast::http::response<boost::beast::http::string_body>;
using json_response = boost::beast::http::response<detail::json_body>;

// A text response to `req`: the request's version and keep-alive, the Server field, the text as
// body (none for HEAD) and Content-Length by the library's rule. A 204 or 304 with a body throws
// std::invalid_argument "invalid response body".
string_response make_string_response(const request& req, unsigned status, std::string_view text);

// A JSON response to `req`, chunked on HTTP/1.1. A 204 or 304 throws std::invalid_argument
// "invalid response body" (a JSON body is never empty).
json_response make_json_response(const request& req, unsigned status,
                                 const boost::json::value& value);

}  // namespace quillon
