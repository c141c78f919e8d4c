#pragma once

#include <boost/json/value.hpp>

namespace vestra {

// A copy of a JSON-RPC message (a request, a response or a batch of either) fit for a log:
// the values of credential properties are replaced by "********" — the parameter of a Set_,
// named parameters, and members of a result object named after one.
boost::json::value masked_for_log(const boost::json::value& message);

// In `response` (a copy for the log), masks the result of every "Get_" of a credential
// property among `request` (one request, or a batch answered element by element).
void mask_secret_reads(const boost::json::value& request, boost::json::value& response);

}  // namespace vestra
