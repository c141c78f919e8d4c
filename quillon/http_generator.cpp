/*
 * Wraps a text or JSON response in the matching generator_impl, so the session sends both through
 * one type.
 */
#include "quillon/http_generator.hpp"

namespace quillon {

http_generator::http_generator(string_response&& response)
    : impl_(std::make_shared<
            generator_impl<boost::beast::http::string_body, boost::beast::http::fields>>(
          std::move(response))) {}

http_generator::http_generator(json_response&& response) {
    // Must come before the move, which hands the message to the generator.
    response.set(boost::beast::http::field::content_type, "application/json");
    impl_ = std::make_shared<generator_impl<detail::json_body, boost::beast::http::fields>>(
        std::move(response));
}

}  // namespace quillon
