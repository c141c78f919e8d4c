#include <boost/system/system_error.hpp>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"
#include "deskrun_vestra/web_api.hpp"
#include "device/korvel_fiscal_printer.hpp"

namespace deskrun {

namespace {

struct server_address {
    std::string address;
    std::uint16_t port = 0;
};

// "address:port", split at the last colon; "[::1]:8080" names an IPv6 address in brackets.
// Answers -9 (with its message) for a port outside 1-65535; a port without digits throws.
std::int32_t parse_server_address(std::string_view args, server_address& out) {
    const auto colon = args.rfind(':');
    std::string_view address = colon == std::string_view::npos ? args : args.substr(0, colon);
    const std::string_view port_text =
        colon == std::string_view::npos ? args : args.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    const std::uint32_t port = stoul_argument(port_text);
    if (port == 0 || port > 65535) {
        std::cerr << "port must be in range 1-65535, you passed: " << port << '\n';
        return -9;
    }
    out.address = std::string{address};
    out.port = static_cast<std::uint16_t>(port);
    return 0;
}

// Runs the server flavour on `args` until a stop signal: 0, -9 for a bad port, 1 (with the
// reason on standard error) when it cannot serve.
std::int32_t serve(std::string_view args, bool classic,
                   const std::function<void(web_api&)>& prepare = {}) {
    server_address where;
    if (const auto result = parse_server_address(args, where); result != 0) return result;
    try {
        auto server = std::make_unique<web_api>(where.address, where.port);
        if (prepare) prepare(*server);
        server->run(classic);
        return 0;
    } catch (const boost::system::system_error& e) {
        // The code's own text: the exception's text would carry the library's source location.
        std::cerr << "cannot serve on " << args << ": " << e.code().message() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "cannot serve on " << args << ": " << e.what() << '\n';
    } catch (...) {
        std::cerr << "cannot serve on " << args << '\n';
    }
    return 1;
}

}  // namespace

std::int32_t cmd_run_http_api_server(std::string_view args, std::string_view) {
    return serve(args, false, [](web_api& server) {
        // The first command that needs the device connects it; turned on only once the server
        // listens, so a start that fails does not reach for the device.
        server.on_listening = [](const auto&) {
            if (console_device) console_device->setAutoReconnect(true);
        };
    });
}

// Offline: every device context makes its own device object.
std::int32_t cmd_run_ws_json_rpc_server(std::string_view args, std::string_view) {
    return serve(args, true);
}

}  // namespace deskrun
