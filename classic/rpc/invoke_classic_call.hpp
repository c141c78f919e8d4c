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

// Whether carrying out `message` (one request, or a batch: an array of them) may reach the
// device: true when a request in it names a method, or writes a property whose setter acts.
// Property reads, plain property writes and malformed requests touch only the interface's own
// state and finish at once.
bool may_reach_device(const boost::json::value& message);

}  // namespace vestra
