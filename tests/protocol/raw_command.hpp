/*
 * Sends a fixed list of bytes as a command: serialize writes them unchanged, and the validity and
 * secret spans given at construction are handed back as they stand.
 */
#pragma once

// A command given as its bytes, for protocol tests that need no command classes.

#include <cstdint>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/protocol_command.hpp"

namespace vestra_test {

class RawCommand : public vestra::BaseCommand {
  public:
    // Needs at least one byte, and two after a leading 0xFF: {0xFF, 0x01} gives code 0xFF01. The
    // base is built first, so it reads `bytes` before the member moves them away.
    explicit RawCommand(std::vector<std::uint8_t> bytes,
                        std::vector<vestra::SecretSpan> secrets = {}, bool valid = true)
        : BaseCommand(bytes[0] == 0xFF ? static_cast<std::uint16_t>(0xFF00 | bytes[1]) : bytes[0]),
          bytes_(std::move(bytes)),
          secrets_(std::move(secrets)),
          valid_(valid) {}

    bool validate(const vestra::ProtocolInfo*) const override { return valid_; }
    void serialize(vestra::ByteStream& stream, const vestra::ProtocolInfo*) const override {
        stream.write(bytes_);
    }
    void appendSecretSpans(std::vector<vestra::SecretSpan>& spans) const override {
        spans.insert(spans.end(), secrets_.begin(), secrets_.end());
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::vector<vestra::SecretSpan> secrets_;
    bool valid_;
};

}  // namespace vestra_test
