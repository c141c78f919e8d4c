// A text or byte array a client stores is held to 1 MiB, whichever way it comes: a Set_ call,
// a JSON-RPC Set_, or a named parameter of a JSON-RPC method call. A longer value is refused
// with the out-of-range error naming the property, and the cell, and what its setter keeps in
// step with it, stay as they were.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "classic/rpc/json_conversions.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

namespace json = boost::json;

constexpr std::size_t kBound = std::size_t{1} << 20;

// A property and the value of a given size a client would write to it.
struct BoundedProperty {
    const char* name;
    // Properties its setter writes too; they must not move either.
    std::vector<const char*> kept;
    json::value (*jsonValue)(std::size_t size);
    void (*set)(classic_interface& ci, std::size_t size);
};

std::string text(std::size_t size) { return std::string(size, 'a'); }

// A URI the ConnectionURI setter takes (and parses into the connection properties).
std::string uri(std::size_t size) {
    const std::string head = "serial://COM7?timeout=5000&pad=";
    return head + std::string(size - head.size(), 'a');
}

ClassicBytes bytes(std::size_t size) { return ClassicBytes(size, 0x41); }

const BoundedProperty kProperties[] = {
    {"StringForPrinting",
     {},
     [](std::size_t n) { return text_to_json(text(n)); },
     [](classic_interface& ci, std::size_t n) { ci.Set_StringForPrinting(text(n)); }},
    {"BarCode",
     {"BarcodeHex"},
     [](std::size_t n) { return text_to_json(text(n)); },
     [](classic_interface& ci, std::size_t n) { ci.Set_BarCode(text(n)); }},
    {"ConnectionURI",
     {"Timeout", "ConnectionType"},
     [](std::size_t n) { return text_to_json(uri(n)); },
     [](classic_interface& ci, std::size_t n) { ci.Set_ConnectionURI(uri(n)); }},
    {"TLVData",
     {"TLVDataHex"},
     [](std::size_t n) { return bytes_to_base64(bytes(n)); },
     [](classic_interface& ci, std::size_t n) { ci.Set_TLVData(bytes(n)); }},
};

json::value call(classic_interface& ci, const json::value& request) {
    json::value response;
    invoke_classic_call(&ci, request, response);
    return response;
}

// The property and what it keeps in step, as JSON-RPC reads them.
json::array state(classic_interface& ci, const BoundedProperty& p) {
    json::array values{find_classic_property(p.name)->get(&ci)};
    for (const char* name : p.kept) values.push_back(find_classic_property(name)->get(&ci));
    return values;
}

std::string refusal(const BoundedProperty& p, std::size_t size) {
    return std::string(p.name) + ": a value of " + std::to_string(size) +
           " bytes, longer than the 1048576 a property may hold";
}

enum class Path { SetCall, RpcSet, RpcNamedParameter };

// Writes a value of `size` bytes the given way; the refusal's text, empty when it was stored.
std::string write(classic_interface& ci, const BoundedProperty& p, Path path, std::size_t size) {
    if (path == Path::SetCall) {
        try {
            p.set(ci, size);
            return {};
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
            return e.what();
        }
    }
    json::object request{{"jsonrpc", "2.0"}, {"id", 1}};
    if (path == Path::RpcSet) {
        request["method"] = std::string("Set_") + p.name;
        request["params"] = json::array{p.jsonValue(size)};
    } else {
        // A method that would leave its mark in ResultCode, had it run.
        request["method"] = "AboutBox";
        request["params"] = json::object{{p.name, p.jsonValue(size)}};
    }
    const json::value response = call(ci, request);
    const json::object& reply = response.as_object();
    if (!reply.contains("error")) return {};
    EXPECT_EQ(reply.at("error").at("code"), -32603);
    return json::value_to<std::string>(reply.at("error").at("message"));
}

TEST(PropertyValueBound, LongerValuesAreRefusedAndTheCellKept) {
    for (const BoundedProperty& p : kProperties) {
        for (const Path path : {Path::SetCall, Path::RpcSet, Path::RpcNamedParameter}) {
            SCOPED_TRACE(std::string(p.name) + " path " + std::to_string(static_cast<int>(path)));
            classic_interface ci("bound");
            p.set(ci, 40);
            const json::array before = state(ci, p);

            EXPECT_EQ(write(ci, p, path, kBound + 1), refusal(p, kBound + 1));
            EXPECT_EQ(state(ci, p), before);
            EXPECT_EQ(ci.Get_ResultCode(), 0);

            EXPECT_EQ(write(ci, p, path, kBound), "");
            EXPECT_NE(state(ci, p), before);
        }
    }
}

}  // namespace
}  // namespace vestra
