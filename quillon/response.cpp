#include "quillon/response.hpp"

#include <boost/beast/http/field.hpp>

#include "quillon/options.hpp"

namespace quillon {

namespace {

template <class Body>
boost::beast::http::response<Body> response_head(const request& req, unsigned status) {
    boost::beast::http::response<Body> res{static_cast<boost::beast::http::status>(status),
                                           req.version()};
    res.set(boost::beast::http::field::server, server_name);
    res.keep_alive(req.keep_alive());
    return res;
}

}  // namespace

string_response make_string_response(const request& req, unsigned status, std::string_view text) {
    auto res = response_head<boost::beast::http::string_body>(req, status);
    if (req.method() != boost::beast::http::verb::head) res.body() = std::string{text};
    res.prepare_payload();
    // An empty body carries a length only on a 200: a 204 must not carry one, and an empty
    // error answer ends with the connection.
    if (res.body().empty() && status != 200) res.content_length(boost::none);
    return res;
}

json_response make_json_response(const request& req, unsigned status,
                                 const boost::json::value& value) {
    auto res = response_head<detail::json_body>(req, status);
    if (req.method() != boost::beast::http::verb::head) res.body() = value;
    res.prepare_payload();
    return res;
}

}  // namespace quillon
