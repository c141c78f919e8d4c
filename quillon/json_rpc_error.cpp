/*
 * Implements the JSON-RPC error codes as a Boost error category and writes them into response
 * objects. Each code has a text, and some map to a broader condition, so a caller can compare
 * against a group instead of listing codes. check_rpc_request throws its refusal as a
 * system_error, a type that write_rpc_system_error can turn into the response's "error" member.
 */
#include "quillon/json_rpc_error.hpp"

#include <fmt/format.h>

#include <string>

namespace json_rpc {

boost::system::error_code make_error_code(int value) {
    class codes final : public boost::system::error_category {
      public:
        const char* name() const noexcept override { return "json.rpc"; }

        std::string message(int ev) const override {
            switch (static_cast<error>(ev)) {
                case error::parse_error:
                    return "Parse error";
                case error::invalid_request:
                    return "Invalid Request";
                case error::method_not_found:
                    return "Method not found";
                case error::invalid_params:
                    return "Invalid params";
                case error::internal_error:
                    return "Internal error";
            }
            // Reached by numbers outside the enum, which the int overload accepts: -1 gives
            // "Unknown error: -1".
            return fmt::format("Unknown error: {}", ev);
        }

        // Decides which condition a code compares equal to: invalid_params (-32602) equals
        // data_error. parse_error and method_not_found take the default branch, so they match
        // neither group.
        boost::system::error_condition default_error_condition(int ev) const noexcept override {
            switch (static_cast<error>(ev)) {
                case error::internal_error:
                    return make_error_condition(condition::call_error);
                case error::invalid_params:
                case error::invalid_request:
                    return make_error_condition(condition::data_error);
                default:
                    return {ev, *this};
            }
        }
    };
    // Categories like this one compare by address, so one static object has to serve every code.
    static const codes category;
    return {value, category};
}

boost::system::error_code make_error_code(error value) {
    return make_error_code(static_cast<int>(value));
}

boost::system::error_condition make_error_condition(int value) {
    // Has the same name as the category of the codes but is a separate object, so a code and a
    // condition are never equal by number alone.
    class codes final : public boost::system::error_category {
      public:
        const char* name() const noexcept override { return "json.rpc"; }
        std::string message(int ev) const override {
            return ev == static_cast<int>(condition::call_error)
                       ? "An error occurred during rpc call"
                       : "A JSON data error";
        }
    };
    static const codes category;
    return {value, category};
}

boost::system::error_condition make_error_condition(condition value) {
    return make_error_condition(static_cast<int>(value));
}

void write_rpc_error(boost::json::object& response, int code, std::string_view message) {
    boost::json::object object;
    object["code"] = code;
    object["message"] = message;
    response["error"] = std::move(object);
}

void write_rpc_error_code(boost::json::object& response, int code) {
    write_rpc_error(response, code, make_error_code(code).message());
}

void write_rpc_system_error(boost::json::object& response, const boost::system::system_error& e) {
    write_rpc_error(response, e.code().value(), e.code().message());
}

// The result refers into the request, so the request must outlive it.
const boost::json::object& check_rpc_request(const boost::json::value& request) {
    const auto invalid = [] {
        throw boost::system::system_error(make_error_code(error::invalid_request));
    };
    const auto* object = request.if_object();
    // The lambda always throws, so a null object never reaches the dereferences below.
    if (object == nullptr) invalid();
    if (!object->contains("jsonrpc") || !object->contains("method")) invalid();
    // Compares with a JSON string, so the number 2.0 is refused as well.
    if (object->at("jsonrpc") != boost::json::value("2.0")) invalid();
    return *object;
}

}  // namespace json_rpc
