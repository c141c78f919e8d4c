/*
 * Decides whether a rule applies to a request and hands matching requests to the rule's handler.
 * The verb is tested first against a bit set, then the request target is parsed and given to the
 * matcher, whose result carries the URI arguments. The parsed URL is kept in the session, so rules
 * tried later on the same request share it.
 */
#include "quillon/route_rule.hpp"

#include <boost/url/parse.hpp>

#include "linkwork/logger.hpp"

namespace quillon {

verb_set make_verb_set(std::initializer_list<boost::beast::http::verb> verbs) {
    verb_set set = 0;
    // The 64-bit one matters: Beast numbers its verbs past 31, where shifting an int would be
    // undefined. With get as 2 and post as 4, {get, post} gives 4 | 16 = 20.
    for (const auto verb : verbs) set |= verb_set{1} << static_cast<unsigned>(verb);
    return set;
}

basic_http_route_rule::basic_http_route_rule(std::shared_ptr<basic_matcher> matcher, verb_set verbs)
    : logger_(linkwork::getLogger(linkwork::objectLoggerName("uri_route_rule", this))),
      matcher_(std::move(matcher)),
      verbs_(verbs) {
    logger_->set_level(spdlog::level::debug);
}

void http_route_rule::on_header_done(session::http&) { logger_->trace("{}()", "on_header_done"); }

std::optional<uri_arguments> http_route_rule::is_matching(session::http& session) {
    logger_->trace("{}()", "is_matching");
    const auto& req = session.request();
    if ((verbs_ & (verb_set{1} << static_cast<unsigned>(req.method()))) == 0) return std::nullopt;
    // A failed parse leaves the URL unset, so the next rule that accepts the verb parses and logs
    // again.
    if (!session.url) {
        const auto parsed = boost::urls::parse_uri_reference(
            boost::core::string_view{req.target().data(), req.target().size()});
        if (!parsed) {
            logger_->error("unable to parse request target field: {} cause of {} ",
                           std::string_view{req.target().data(), req.target().size()},
                           parsed.error().message());
            return std::nullopt;
        }
        session.url = *parsed;
    }
    return matcher_->match(*session.url);
}

void http_route_rule::handle_request(session::http& session) {
    logger_->trace("{}()", "handle_request");
    if (!handler) throw std::bad_function_call();
    handler(session);
}

namespace detail {

void answer_handler_failure(session::http& session, std::exception_ptr failure) {
    std::string text;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    session.impl().send(make_string_response(session.request(), 500, text));
}

}  // namespace detail
}  // namespace quillon
