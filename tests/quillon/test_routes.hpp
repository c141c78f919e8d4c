#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "quillon/options.hpp"
#include "quillon/route_rule.hpp"

namespace quillon_test {

// The answer of /slow: 8 MiB, more than the socket buffers hold.
const std::string& slowAnswer();

// Short limits, so deadlines pass in milliseconds.
quillon::session_options fastOptions();

// The routes the framework tests run against:
//   GET|HEAD /text                 200 "hello"
//   GET /json                      200 {"a":1,"b":[true,null]}
//   GET /big-json                  200 {"text": 3000 'x'}
//   GET /json-status/<n>           JSON response with status n (204 and 304 cannot be made)
//   GET /text-status/<n>           empty text response with status n
//   GET /throw-std, /throw-other   handler throws std::runtime_error("boom"), or an int
//   POST|PUT /echo                 200 with the request body
//   GET /item/<text>               200 with the decoded capture group
//   GET /num/<text>                integer URI parameter: 200 with the number
//   GET /missing                   one URI parameter but no capture group: no answer
//   GET /slow                      sleeps 500 ms, then 200 with slowAnswer()
//   DELETE /verbs                  200 "deleted"
//   GET /first                     two rules match: 200 "first"
std::vector<std::shared_ptr<quillon::basic_http_route_rule>> testRoutes();

}  // namespace quillon_test
