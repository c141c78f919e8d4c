#pragma once

#include <spdlog/logger.h>

#include <boost/beast/http/verb.hpp>
#include <charconv>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "quillon/http_generator.hpp"
#include "quillon/http_session.hpp"
#include "quillon/matcher.hpp"

namespace quillon {

// One bit per accepted verb, the verb's own number as its bit, so no two verbs share one.
using verb_set = std::uint64_t;
verb_set make_verb_set(std::initializer_list<boost::beast::http::verb> verbs);

// A rule of the router: a verb set, a matcher of the request path, and the code that answers.
class basic_http_route_rule {
  public:
    basic_http_route_rule(std::shared_ptr<basic_matcher> matcher, verb_set verbs);
    virtual ~basic_http_route_rule() = default;

    virtual void on_header_done(session::http& session) = 0;
    virtual std::optional<uri_arguments> is_matching(session::http& session) = 0;
    virtual void handle_request(session::http& session) = 0;

    spdlog::logger& log() { return *logger_; }

  protected:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<basic_matcher> matcher_;
    verb_set verbs_;
};

class http_route_rule : public basic_http_route_rule {
  public:
    using basic_http_route_rule::basic_http_route_rule;

    void on_header_done(session::http& session) override;
    std::optional<uri_arguments> is_matching(session::http& session) override;
    void handle_request(session::http& session) override;

    std::function<void(session::http&)> handler;
};

namespace detail {

// Writes a 500 for a handler that threw: its message for a standard exception, else no body.
void answer_handler_failure(session::http& session, std::exception_ptr failure);

template <class T>
T convert_uri_arg(const std::string& text) {
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else {
        static_assert(std::is_integral_v<T>, "URI arguments are texts or integers");
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            throw std::invalid_argument("not a number: " + text);
        }
        return value;
    }
}

}  // namespace detail

// A rule around an application handler: `handler(session, request, args...)` answers an
// http_generator; each of `UriParams` is taken from the matcher's element 1, 2, ... The wrapper
// turns a failed conversion into 400 "unable to convert request args" and an exception of the
// handler into 500; too few URI arguments answer nothing and the connection closes.
template <class... UriParams, class Handler>
std::shared_ptr<basic_http_route_rule> make_route_rule(
    std::shared_ptr<basic_matcher> matcher, Handler handler,
    std::initializer_list<boost::beast::http::verb> verbs) {
    auto rule = std::make_shared<http_route_rule>(std::move(matcher), make_verb_set(verbs));
    rule->handler = [&log = rule->log(), handler = std::move(handler)](session::http& session) {
        std::tuple<UriParams...> values;
        if constexpr (sizeof...(UriParams) > 0) {
            const std::size_t n = session.uri_args ? session.uri_args->size() : 0;
            if (n < 1 + sizeof...(UriParams)) {
                log.error("{} : {} < {}", "missing required URI args", n, 0);
                return;
            }
            try {
                std::size_t i = 1;
                std::apply(
                    [&](auto&... value) {
                        ((value = detail::convert_uri_arg<std::decay_t<decltype(value)>>(
                              (*session.uri_args)[i++])),
                         ...);
                    },
                    values);
            } catch (const std::exception& e) {
                log.error("{}: {} ", "unable to convert some URI args", e.what());
                session.impl().send(
                    make_string_response(session.request(), 400, "unable to convert request args"));
                return;
            }
        }
        log.trace("before applying handler");
        try {
            session.impl().send(std::apply(
                [&](auto&... value) { return handler(session, session.request(), value...); },
                values));
        } catch (...) {
            detail::answer_handler_failure(session, std::current_exception());
        }
        log.trace("done applying handler");
    };
    return rule;
}

}  // namespace quillon
