// Writes the libFuzzer dictionary of a target whose inputs are made of names, from the tables
// that hold those names; the build runs it, so a dictionary never falls behind its table.
//
//   fuzz_dictionaries rpc <file>   JSON-RPC requests to the classic interface: the request's
//                                  member names, and the classic methods and properties (from
//                                  classic_methods.def and classic_properties.def) as a request
//                                  names them
//   fuzz_dictionaries http <file>  HTTP requests: every verb and the header fields the server
//                                  acts on (Beast's tables), the values it tells apart, and the
//                                  paths of the target's routes (http_fuzz_routes.def)

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// One entry in the dictionary's quoted form: backslash and quote escaped, every byte outside
// printable ASCII as \xNN.
std::string quoted(std::string_view entry) {
    std::string line = "\"";
    for (const unsigned char c : entry) {
        if (c == '\\' || c == '"') {
            line += '\\';
            line += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            line += hex;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line + '"';
}

// A name as a JSON request carries it: a string.
std::string jsonString(std::string_view name) { return '"' + std::string(name) + '"'; }

Entries rpcEntries() {
    Entries entries;
    for (const char* member : {"jsonrpc", "2.0", "method", "params", "id", "value"}) {
        entries.push_back(jsonString(member));
    }
    entries.emplace_back(R"({"jsonrpc":"2.0","method":)");
#define VESTRA_CLASSIC_METHOD(name, state, body) entries.push_back(jsonString(#name));
#include "classic/classic_methods.def"
#undef VESTRA_CLASSIC_METHOD
    // A property is read by Get_, written by Set_ unless it is read-only, and named by itself
    // among a method's named parameters.
    const auto property = [&](std::string_view name, std::string_view access) {
        entries.push_back(jsonString("Get_" + std::string(name)));
        if (access != "ReadOnly") entries.push_back(jsonString("Set_" + std::string(name)));
        entries.push_back(jsonString(name));
    };
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) property(#name, #access);
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
    return entries;
}

Entries httpEntries() {
    namespace http = boost::beast::http;
    Entries entries;
    // Beast's verbs run from its first to its last enumerator after `unknown`.
    for (auto v = static_cast<int>(http::verb::delete_); v <= static_cast<int>(http::verb::unlink);
         ++v) {
        const auto name = http::to_string(static_cast<http::verb>(v));
        entries.push_back(std::string(name.data(), name.size()) + ' ');
    }
    for (const http::field f :
         {http::field::host, http::field::content_length, http::field::transfer_encoding,
          http::field::connection, http::field::upgrade, http::field::expect,
          http::field::content_type, http::field::sec_websocket_key,
          http::field::sec_websocket_version, http::field::sec_websocket_extensions}) {
        const auto name = http::to_string(f);
        entries.push_back(std::string(name.data(), name.size()) + ": ");
    }
    for (const char* token :
         {" HTTP/1.1\r\n", " HTTP/1.0\r\n", "\r\n", "\r\n\r\n", "chunked", "close", "keep-alive",
          "Upgrade", "websocket", "100-continue", "13", "0\r\n\r\n", "permessage-deflate"}) {
        entries.emplace_back(token);
    }
#define VESTRA_FUZZ_HTTP_ROUTE(kind, pattern, sample) entries.emplace_back(sample);
#include "fuzz/http_fuzz_routes.def"
#undef VESTRA_FUZZ_HTTP_ROUTE
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_dictionaries rpc|http <file>\n";
        return 2;
    }
    const std::string_view kind = argv[1];
    Entries entries;
    if (kind == "rpc") {
        entries = rpcEntries();
    } else if (kind == "http") {
        entries = httpEntries();
    } else {
        std::cerr << "fuzz_dictionaries: unknown dictionary " << kind << '\n';
        return 2;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    for (const auto& entry : entries) out << quoted(entry) << '\n';
    out.close();
    if (!out) {
        std::cerr << "fuzz_dictionaries: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
