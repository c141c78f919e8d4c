#pragma once

#include <boost/json/value.hpp>

namespace vestra {

class classic_interface;

// Carries out one JSON-RPC 2.0 request against `iface` and replaces `response` with the whole
// response object ("jsonrpc", then "result" or "error", then the request's "id" when it passed
// the request check). "Get_<Name>" reads a property, "Set_<Name>" writes one, any other name
// calls a method; a method with named parameters sets them first and answers the properties it
// wrote, by name. Never throws; the interface's written callback is empty afterwards.
void invoke_classic_call(classic_interface* iface, const boost::json::value& request,
                         boost::json::value& response);

}  // namespace vestra
