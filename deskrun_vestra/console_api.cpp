/*
 * Serves console commands over HTTP by running them in this process with the standard streams
 * swapped for strings. The router sends a POST to the handler, which checks the JSON body, takes
 * its three texts and hands a lambda to run_captured; that runs it and gives back the result code
 * with the printed text. Success answers with that text, a non-zero result with a JSON object.
 * Valid JSON of the wrong shape leaves the handler as std::invalid_argument, except for null,
 * which gets an error answer.
 */
#include "deskrun_vestra/console_api.hpp"

#include <boost/json/parse.hpp>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "deskrun_vestra/console_main.hpp"
#include "deskrun_vestra/string_view_matcher.hpp"
#include "messages/message_catalogue.hpp"
#include "quillon/route_rule.hpp"
#include "quillon/router.hpp"

namespace deskrun {

namespace {

// The HTTP status is 400 whatever the code; a client tells failures apart by the "code" member.
quillon::http_generator error_answer(const quillon::request& req, std::string_view text,
                                     std::int32_t code) {
    boost::json::object object;
    object["error"] = text;
    object["code"] = code;
    return quillon::make_json_response(req, 400, object);
}

// A member that is absent reads as empty; one that is not a string is refused.
std::string member_text(const boost::json::object& object, std::string_view name) {
    const auto* value = object.if_contains(name);
    if (value == nullptr) return {};
    const auto* text = value->if_string();
    if (text == nullptr) throw std::invalid_argument("not a string");
    return std::string{text->data(), text->size()};
}

// Points standard output and input at in-memory buffers for one command, and back on every
// way out. Safe only because the server runs commands on its one thread.
class redirected_console {
  public:
    // rdbuf with an argument returns the buffer it replaces, so one call both redirects the stream
    // and saves what the destructor puts back.
    redirected_console(std::ostringstream& out, std::istringstream& in)
        : out_(std::cout.rdbuf(out.rdbuf())), in_(std::cin.rdbuf(in.rdbuf())) {}
    ~redirected_console() {
        std::cout.rdbuf(out_);
        std::cin.rdbuf(in_);
    }
    redirected_console(const redirected_console&) = delete;
    redirected_console& operator=(const redirected_console&) = delete;

  private:
    std::streambuf* out_;
    std::streambuf* in_;
};

}  // namespace

captured_run run_captured(const std::string& input, const std::function<std::int32_t()>& command) {
    std::ostringstream out;
    std::istringstream in{input};
    captured_run run;
    {
        // The inner scope ends the redirection before out is emptied and both buffers are
        // destroyed, so the global streams are not left pointing at dead buffers.
        redirected_console redirect{out, in};
        run.result = command();
    }
    run.output = std::move(out).str();
    return run;
}

quillon::http_generator handle_console_command_request(quillon::session::http&,
                                                       quillon::request& req) {
    if (req.body().empty()) return quillon::make_string_response(req, 400, "empty body");
    boost::system::error_code parse_error;
    const boost::json::value body = boost::json::parse(req.body(), parse_error);
    // The parser's own text of the fault, without the library's source location.
    if (parse_error) return error_answer(req, parse_error.message(), -1);
    if (body.is_null()) return error_answer(req, "", -1);
    const auto* object = body.if_object();
    if (object == nullptr) throw std::invalid_argument("not an object");
    // All three are read before anything runs, so a member of a wrong type stops the request with
    // no command started.
    const std::string command = member_text(*object, "command");
    const std::string params = member_text(*object, "params");
    const std::string args = member_text(*object, "args");

    // args goes in twice: as the command's argument and as the text of its standard input. With
    // "args":"abc", a read from std::cin gets abc and then the end.
    const auto run = run_captured(args, [&] {
        return run_console_command(command.c_str(), args.c_str(), params.c_str(), nullptr);
    });
    const std::int32_t result = run.result;
    // Text printed before the failure is dropped. A result of 5 answers with "code":5 and the text
    // errorText gives for 5.
    if (result != 0)
        return error_answer(req, vestra::errorText(result, vestra::getLanguage()), result);
    return quillon::make_string_response(req, 200, run.output);
}

std::shared_ptr<quillon::router> make_console_api_router() {
    auto matcher = std::make_shared<string_view_matcher>("/console_command");
    std::vector<std::shared_ptr<quillon::basic_http_route_rule>> rules{quillon::make_route_rule(
        matcher, handle_console_command_request, {boost::beast::http::verb::post})};
    return std::make_shared<quillon::router>(std::move(rules));
}

}  // namespace deskrun
