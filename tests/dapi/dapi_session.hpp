/*
 * Wraps one engine context and at most one open document, so a test can open, parse, exchange
 * commands and replies, and read the result without handling buffers. Each call allocates a buffer
 * of the requested room, passes it to the engine and returns the status code with the text that
 * was written. Lengths and the command count are preset to a sentinel, which lets a test tell
 * "wrote zero" from "wrote nothing". The state rules stay with the engine: calls made out of order
 * are passed on as they are.
 */
#pragma once

// A document driven through the engine's C interface, for tests: owns the context and the
// document, and keeps the texts and bytes the calls wrote.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dapi/dapi_fr.h"
#include "protocol/hex_text.hpp"

namespace vestra::dapi::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const char* text) { return hexToBytes(text); }

// Ten characters of the caller's choice come before every document literal.
inline std::string path(const std::string& literal) { return "/api/v1/0/" + literal; }

// The code starts at -1 so that an unset result does not look like success.
struct Call {
    std::int32_t code = -1;
    std::string text;
    std::size_t length = 0;
};

class Session {
  public:
    explicit Session(const char* config = nullptr) : context_(dapi_fr_init(config)) {}
    // Copying is off because two owners would close the same handles twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        // The document is closed before the context it was opened from.
        if (document_ != nullptr) dapi_fr_doc_close(document_);
        dapi_fr_deinit(context_);
    }

    dapi_fr_document* open(const std::string& path, const std::string& input = "") {
        // Reopening replaces the current document, so pointers from an earlier open must not be
        // used afterwards.
        if (document_ != nullptr) dapi_fr_doc_close(document_);
        document_ = dapi_fr_doc_open(context_, path.c_str(), input.c_str());
        return document_;
    }

    dapi_fr_document* document() const { return document_; }

    Call parse(std::size_t room = 2048) {
        Call c;
        std::string buffer(room, '\0');
        c.length = kUntouched;
        count_ = kUntouched;
        c.code = dapi_fr_doc_parse(document_, &count_, buffer.data(), room, &c.length);
        // Text is taken only when the engine wrote a length; otherwise it stays empty and length
        // keeps the sentinel.
        if (c.length != kUntouched) c.text = buffer.substr(0, c.length);
        return c;
    }
    std::size_t count() const { return count_; }

    Call output(std::size_t index, std::size_t room = 65535) {
        Call c;
        std::string buffer(room, '\0');
        c.length = kUntouched;
        c.code = dapi_fr_doc_command_output(
            document_, index, reinterpret_cast<std::uint8_t*>(buffer.data()), room, &c.length);
        if (c.length != kUntouched) c.text = buffer.substr(0, c.length);
        return c;
    }
    Bytes request(std::size_t index) {
        const Call c = output(index);
        return Bytes(c.text.begin(), c.text.end());
    }

    Call input(std::size_t index, const Bytes& reply, std::size_t room = 2048) {
        Call c;
        std::string buffer(room, '\0');
        c.length = kUntouched;
        c.code = dapi_fr_doc_command_input(document_, index, reply.data(), reply.size(),
                                           buffer.data(), room, &c.length);
        if (c.length != kUntouched) c.text = buffer.substr(0, c.length);
        return c;
    }

    Call result(std::size_t room = 65535) {
        Call c;
        std::string buffer(room, '\0');
        c.length = kUntouched;
        c.code = dapi_fr_doc_result(document_, buffer.data(), room, &c.length);
        if (c.length != kUntouched) c.text = buffer.substr(0, c.length);
        return c;
    }

    // Sentinel of a length out-parameter the call must leave alone.
    static constexpr std::size_t kUntouched = 0xDEADBEEF;

  private:
    dapi_fr_context* context_;
    dapi_fr_document* document_ = nullptr;
    std::size_t count_ = kUntouched;
};

}  // namespace vestra::dapi::test
