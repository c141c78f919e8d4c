#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <string_view>
#include <type_traits>

// The error vocabulary of the JSON-RPC 2.0 server: codes of the "json.rpc" category, the
// conditions that group them, the writers of error objects and the request check.
namespace json_rpc {

enum class error : int {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
};

enum class condition : int {
    data_error = 0,
    call_error = 1,
};

boost::system::error_code make_error_code(int value);
boost::system::error_code make_error_code(error value);
boost::system::error_condition make_error_condition(int value);
boost::system::error_condition make_error_condition(condition value);

// Sets the response's "error" to {"code": code, "message": message}, replacing one already
// there.
void write_rpc_error(boost::json::object& response, int code, std::string_view message);
// The "json.rpc" category's message for `code`.
void write_rpc_error_code(boost::json::object& response, int code);
// The error code's value and its category's message; the exception's own description (which
// may name internals) is not sent.
void write_rpc_system_error(boost::json::object& response, const boost::system::system_error& e);

// The request as an object, or a boost::system::system_error of -32600 when it is not an
// object with "jsonrpc" equal to "2.0" and a "method".
const boost::json::object& check_rpc_request(const boost::json::value& request);

}  // namespace json_rpc

namespace boost::system {
template <>
struct is_error_code_enum<json_rpc::error> : std::true_type {};
template <>
struct is_error_condition_enum<json_rpc::condition> : std::true_type {};
}  // namespace boost::system
