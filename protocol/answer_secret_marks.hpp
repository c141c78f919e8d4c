#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "linkwork/io_trace.hpp"
#include "protocol/protocol_command.hpp"

namespace vestra {

// How a framing lays out the frames that carry answers, as far as finding an answer's bytes in
// the incoming byte stream needs it.
struct AnswerFraming {
    // The byte that opens a frame; none when frames follow one another without one.
    std::optional<std::uint8_t> start;
    // Whether the start byte opens a frame wherever it stands (the framing stuffs it everywhere
    // else), or only between frames.
    bool startAnywhere = false;
    // Stuffing: the escape byte, which stands with the byte after it for one byte, and the
    // second bytes that stand for the start byte and for the escape byte.
    std::optional<std::uint8_t> escape;
    std::uint8_t escapedStart = 0;
    std::uint8_t escapedEscape = 0;
    // The length field that follows the start byte (little-endian); it counts the body.
    std::size_t lengthSize = 1;
    // Bytes of the body in front of the answer's first code byte (a packet id).
    std::size_t bodyLead = 0;
    // Check bytes after the body.
    std::size_t checkSize = 0;
};

// Finds the secret bytes of answers in the incoming byte stream: follows the frames as `framing`
// lays them out and calls secret the bytes of every frame's answer that `spans` name (offsets
// from the answer's first code byte), one "**" per byte, and the check bytes of a frame that held
// one, which with the other bytes known would give it away. Bytes outside frames (link control)
// stay readable. Without a framing every byte is secret.
class AnswerSecretMarks final : public linkwork::ReadSecretMarks {
  public:
    AnswerSecretMarks(const AnswerFraming* framing, const std::vector<SecretSpan>& spans);

    bool isSecret(std::uint8_t byte) override;

  private:
    enum class Part { Hunt, Length, Body, Check };

    // Opens a frame: its length comes next.
    void open();
    // The mark of the byte at the current place, which `value` (unstuffed) then fills.
    bool take(std::uint8_t value);
    // The mark of the byte at the current place, the place unchanged.
    bool markHere() const;
    // After a frame's last byte: the next frame's start, or its length where frames have no
    // start byte.
    void close();

    const AnswerFraming* framing_;
    const std::vector<SecretSpan>& spans_;
    Part part_;
    std::size_t length_ = 0;
    std::size_t lengthBytes_ = 0;
    std::size_t index_ = 0;  // within the body, or within the check bytes
    bool frameSecret_ = false;
    bool escaped_ = false;  // the last byte was an escape: this one completes it
};

}  // namespace vestra
