// A document through the engine's C interface with the fuzz input as the caller's document JSON
// and the device's replies.
//
// Input: one byte choosing the path (low three bits: status, registration, day open, day close,
// check, correction, an unknown path) and the output buffer room (bit 3 set: 64 bytes, so the
// "buffer too small" paths run too), then the document text up to the first zero byte, then the
// replies: each a length byte and that many bytes, one per command in order.

#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dapi/dapi_fr.h"
#include "fuzz/fuzz_environment.hpp"
#include "protocol/exceptions.hpp"

using vestra_fuzz::require;

namespace {

const char* const kPaths[] = {
    "/api/v1/0/service/status",   "/api/v1/0/service/registration",
    "/api/v1/0/service/day/open", "/api/v1/0/service/day/close",
    "/api/v1/0/operation/check",  "/api/v1/0/operation/correction",
    "/api/v1/0/unknown",          "/api/v1/0/operation/check",
};

// Every JSON text the engine hands out must be valid JSON.
void requireJson(const char* text, std::size_t length, const char* what) {
    boost::system::error_code ec;
    boost::json::parse(boost::json::string_view(text, length), ec);
    require(!ec, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* path = kPaths[data[0] & 0x07];
    const std::size_t room = (data[0] & 0x08) != 0 ? 64 : 65535;
    std::size_t pos = 1;
    std::string input;
    while (pos < size && data[pos] != 0) input.push_back(static_cast<char>(data[pos++]));
    ++pos;

    static dapi_fr_context* const context = dapi_fr_init(nullptr);
    dapi_fr_document* document = dapi_fr_doc_open(context, path, input.c_str());
    require(document != nullptr, "open failed");

    std::vector<char> text(room);
    std::vector<std::uint8_t> request(room);
    const std::size_t kUntouched = 0xFEEDFACE;
    std::size_t count = kUntouched;
    std::size_t length = kUntouched;
    const std::int32_t parsed = dapi_fr_doc_parse(document, &count, text.data(), room, &length);
    if (parsed == DAPI_FR_OK) {
        require(length == kUntouched && count != kUntouched, "parse out-parameters");
    } else if (parsed != DAPI_FR_BUFFER_TOO_SMALL) {
        require(length <= room, "parse message length");
        requireJson(text.data(), length, "parse message is not JSON");
    }

    for (std::size_t i = 0; parsed == DAPI_FR_OK && i < count; ++i) {
        length = kUntouched;
        const std::int32_t out =
            dapi_fr_doc_command_output(document, i, request.data(), room, &length);
        require(out == DAPI_FR_OK || out == DAPI_FR_BUFFER_TOO_SMALL || out == 3,
                "command output code");
        if (pos >= size) break;
        const std::size_t n = data[pos++];
        const std::size_t take = n < size - pos ? n : size - pos;
        length = kUntouched;
        try {
            const std::int32_t in = dapi_fr_doc_command_input(document, i, data + pos, take,
                                                              text.data(), room, &length);
            if (in == DAPI_FR_OK || in == DAPI_FR_COMMAND_FAILED) {
                require(length <= room, "reply message length");
                requireJson(text.data(), length, "reply message is not JSON");
            }
        } catch (const vestra::Exception&) {
            // A reply shorter than its answer: the command stays without a reply.
        }
        pos += take;
    }

    length = kUntouched;
    const std::int32_t result = dapi_fr_doc_result(document, text.data(), room, &length);
    if (result == DAPI_FR_OK) requireJson(text.data(), length, "document JSON is not JSON");
    dapi_fr_doc_close(document);
    return 0;
}
