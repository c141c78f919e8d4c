/*
 * Builds what the server tests run against: a route table, short session limits and one very large
 * answer. testRoutes pairs a regex matcher with a handler and a set of verbs for each rule; the
 * order of the list is part of the fixture, since two patterns match /first. The handlers capture
 * nothing, so each call gives an independent list. slowAnswer hands the same text to the /slow
 * handler and to a test that compares the result.
 */
#include "tests/quillon/test_routes.hpp"

#include <boost/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

namespace quillon_test {

namespace {

using quillon::make_route_rule;
using verb = boost::beast::http::verb;

// Callers write ^ and $ into each pattern, so a match covers the whole path whether the regex is
// searched or matched in full.
std::shared_ptr<quillon::basic_matcher> path(const char* pattern) {
    return std::make_shared<quillon::std_regex_matcher>(pattern);
}

}  // namespace

const std::string& slowAnswer() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Initialization of a local static is thread-safe, so server and test threads may both
    // call this.
    static const std::string text(8 * 1024 * 1024, 's');
    return text;
}

quillon::session_options fastOptions() {
    using std::chrono::milliseconds;
    quillon::session_options options;
    options.request_timeout = milliseconds{300};
    // Long enough for the 8 MiB slow answer under the sanitizers on a loaded machine.
    options.response_timeout = milliseconds{20000};
    options.body_limit = 256;
    options.handshake_timeout = milliseconds{300};
    // The websocket tests are timed against this value: one expects a silent peer to last at least
    // 500 ms, another keeps a peer connected for 1500 ms, which is 2.5 idle periods. Change them
    // together.
    options.idle_timeout = milliseconds{600};
    return options;
}

std::vector<std::shared_ptr<quillon::basic_http_route_rule>> testRoutes() {
    using quillon::http_generator;
    using quillon::request;
    using quillon::session::http;
    return {
        make_route_rule(path("^/text$"),
                        [](http&, request& req) -> http_generator {
                            return quillon::make_string_response(req, 200, "hello");
                        },
                        {verb::get, verb::head}),
        make_route_rule(path("^/json$"),
                        [](http&, request& req) -> http_generator {
                            return quillon::make_json_response(
                                req, 200, boost::json::parse(R"({"a":1,"b":[true,null]})"));
                        },
                        {verb::get}),
        make_route_rule(
            path("^/big-json$"),
            [](http&, request& req) -> http_generator {
                // Boost.JSON turns a list of pairs that start with a string into an object, so the
                // double braces give one member and not an array.
                return quillon::make_json_response(req, 200, {{"text", std::string(3000, 'x')}});
            },
            {verb::get}),
        make_route_rule<int>(
            path("^/json-status/([0-9]+)$"),
            [](http&, request& req, int status) -> http_generator {
                // The captured digits set both the status and the body: /json-status/404 answers
                // 404 with {"status":404}.
                return quillon::make_json_response(req, status, {{"status", status}});
            },
            {verb::get}),
        make_route_rule<int>(path("^/text-status/([0-9]+)$"),
                             [](http&, request& req, int status) -> http_generator {
                                 return quillon::make_string_response(req, status, "");
                             },
                             {verb::get}),
        make_route_rule(path("^/throw-std$"),
                        [](http&, request&) -> http_generator { throw std::runtime_error("boom"); },
                        {verb::get}),
        make_route_rule(path("^/throw-other$"), [](http&, request&) -> http_generator { throw 42; },
                        {verb::get}),
        make_route_rule(path("^/echo$"),
                        [](http&, request& req) -> http_generator {
                            return quillon::make_string_response(req, 200, req.body());
                        },
                        {verb::post, verb::put}),
        make_route_rule<std::string>(path("^/item/(.+)$"),
                                     [](http&, request& req, std::string item) -> http_generator {
                                         return quillon::make_string_response(req, 200, item);
                                     },
                                     {verb::get}),
        make_route_rule<int>(path("^/num/(.*)$"),
                             [](http&, request& req, int n) -> http_generator {
                                 // The group (.*) takes any text, even none, so /num/abc and /num/
                                 // pass the regex and meet the conversion to int. /num/12 answers
                                 // "12".
                                 return quillon::make_string_response(req, 200, std::to_string(n));
                             },
                             {verb::get}),
        make_route_rule<std::string>(path("^/missing$"),
                                     [](http&, request& req, std::string) -> http_generator {
                                         // A body of "never" shows that the handler ran although
                                         // the pattern captured nothing for its parameter.
                                         return quillon::make_string_response(req, 200, "never");
                                     },
                                     {verb::get}),
        make_route_rule(path("^/slow$"),
                        [](http&, request& req) -> http_generator {
                            // Blocks the calling thread instead of waiting on a timer, so nothing
                            // else runs on that thread meanwhile.
                            std::this_thread::sleep_for(std::chrono::milliseconds{500});
                            return quillon::make_string_response(
                                req, 200, slowAnswer());  // more than socket buffers hold
                        },
                        {verb::get}),
        make_route_rule(path("^/verbs$"),
                        [](http&, request& req) -> http_generator {
                            return quillon::make_string_response(req, 200, "deleted");
                        },
                        {verb::delete_}),
        make_route_rule(path("^/first$"),
                        [](http&, request& req) -> http_generator {
                            return quillon::make_string_response(req, 200, "first");
                        },
                        {verb::get}),
        make_route_rule(path("^/fir.t$"),
                        [](http&, request& req) -> http_generator {
                            // The dot matches any character, so /first fits this pattern as well
                            // as the one before it, while /firxt fits this one alone. The body
                            // tells which rule answered.
                            return quillon::make_string_response(req, 200, "second");
                        },
                        {verb::get}),
    };
}

}  // namespace quillon_test
