// JSON-RPC requests against one classic interface: every input gets a complete response object
// that serializes to valid JSON, and never a crash. Requests that could reach for a device
// (built methods, setters with side effects) are left out: the fuzzer stays off the network.

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classic/classic_interface.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "fuzz/fuzz_environment.hpp"
#include "fuzz/offline_requests.hpp"

using vestra_fuzz::require;
using vestra_fuzz::stays_offline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vestra::classic_interface ci("fuzz");
    boost::system::error_code ec;
    const boost::json::value request =
        boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
    if (ec || !stays_offline(request)) return 0;
    boost::json::value response;
    vestra::invoke_classic_call(&ci, request, response);
    const auto* object = response.if_object();
    require(object != nullptr && !object->empty(), "response is an object");
    require(object->begin()->key() == "jsonrpc", "jsonrpc comes first");
    require(object->contains("result") != object->contains("error"), "result or error");
    boost::json::parse(boost::json::serialize(response), ec);
    require(!ec, "the response reads back as JSON");
    return 0;
}
