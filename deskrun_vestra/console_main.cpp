/*
 * Turns a command line into one command row and an exit status. console_main stores the arguments,
 * answers the version words, finds the row and lays out its texts, then calls the handler directly
 * for an offline row or resolves URI and password for run_device_command. Its early exits go
 * through finish, which flushes output before ending the process. run_console_command reaches the
 * same handlers from inside a running process and answers -12 for a name it does not accept.
 */
#include "deskrun_vestra/console_main.hpp"

#include <spdlog/logger.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "deskrun_vestra/console_command.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/console_options.hpp"
#include "deskrun_vestra/console_settings.hpp"
#include "deskrun_vestra/console_version.hpp"
#include "deskrun_vestra/usage_text.hpp"
#include "linkwork/logger.hpp"

namespace deskrun {

std::vector<std::string> console_args;
std::shared_ptr<spdlog::logger> console_logger;

namespace {

constexpr const char* uri_environment = "VESTRA_CT_URL";
constexpr const char* password_environment = "VESTRA_CT_PASSWORD";

[[noreturn]] void finish(int status) {
    status = flush_output(status);
    std::cerr.flush();
    std::exit(status);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

}  // namespace

int flush_output(int status) {
    std::cout.flush();
    // Only a success is overruled: a command that failed with 5 still ends with 5 when the stream
    // is bad too.
    if (status == 0 && !std::cout) {
        // A dump or status that never reached its file must not read as success to a script.
        std::cerr << "cannot write standard output\n";
        return 1;
    }
    return status;
}

int exit_status_of(std::int32_t code) {
    // A parent on POSIX sees the low byte only: 256 would arrive as 0 and becomes 1, while -12 is
    // kept and arrives as 244.
    if (code != 0 && (code & 0xFF) == 0) return 1;
    return code;
}

void print_usage() {
    const std::string path = console_args.empty() ? std::string{} : console_args[0];
    std::cout << usage_text(program_base_name(path));
    finish(1);
}

int console_main(int argc, char** argv) {
    console_args.assign(argv, argv + argc);
    // Matches only when the word stands alone; with a further argument, "-v" is looked up as a
    // command name.
    if (console_args.size() == 2 && (console_args[1] == "-v" || console_args[1] == "--version")) {
        std::cout << version_text();
        finish(0);
    }
    if (console_args.size() < 2) print_usage();
    console_logger = linkwork::getLogger("deskrun");
    console_logger->set_level(spdlog::level::debug);
    console_logger->debug("started with args:{}", join_args(console_args, 1, console_args.size()));

    const std::string& word = console_args[1];
    const console_command* row = find_console_command(word);
    if (row == nullptr) {
        console_logger->error("unknown command: {}", word);
        std::cerr << "unknown command: " << word << '\n';
        print_usage();
    }
    const auto layout = layout_arguments(*row, console_args.size());
    // print_usage does not return, so the layout is known to hold a value from here on.
    if (!layout || required_text_is_option(*row, *layout, console_args)) print_usage();
    const std::string args = argument_at(console_args, layout->args);
    const std::string params = argument_at(console_args, layout->params);

    // Offline rows leave before the environment and options are read, so a malformed password
    // variable cannot fail them.
    if (row->isOffline()) return row->handler(args, params);

    const auto uriEnv = environment(uri_environment);
    const auto passwordEnv = environment(password_environment);
    const auto uriOption = find_option(console_args, layout->option_start, "-a");
    const auto passwordOption = find_option(console_args, layout->option_start, "-p");

    // An option wins over the environment and that over the default. A variable set to an empty
    // text still counts as given.
    const std::string uri = uriOption ? *uriOption : uriEnv ? *uriEnv : default_connection_uri();
    std::uint32_t password = default_operator_password();
    // A malformed option ends the run; it does not fall back to the environment. A "-p" without a
    // following argument yields nothing, so the environment is tried.
    if (const auto text = passwordOption ? passwordOption : passwordEnv) {
        const auto parsed = parse_password(*text);
        if (!parsed) {
            std::cerr << "bad password format: " << *text << '\n';
            finish(1);
        }
        password = *parsed;
    }
    return run_device_command(*row, uri, password, args, params);
}

std::int32_t run_console_command(const char* name, const char* args, const char* params,
                                 std::uint64_t* output_kind) {
    auto text = [](const char* s) { return std::string_view{s != nullptr ? s : ""}; };
    const console_command* row = find_console_command(text(name));
    if (row == nullptr) return -12;
    // Stored before the server check, so a refused server command still fills it; an unknown name
    // leaves it untouched.
    if (output_kind != nullptr) *output_kind = row->output_kind;
    // A server started from inside the HTTP console API would hold that server's only thread
    // until a stop signal, so it is refused like an unknown name.
    if (row->handler == cmd_run_http_api_server || row->handler == cmd_run_ws_json_rpc_server) {
        return -12;
    }
    try {
        return row->handler(text(args), text(params));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return -12;
    }
}

}  // namespace deskrun
