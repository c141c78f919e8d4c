#pragma once

#include <spdlog/common.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linkwork {

class IoLayer;

// Bytes of outgoing data that must never reach a log in clear (a password, a key). Offsets
// count from the first byte of the next write.
struct SecretRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Tells which incoming bytes hold secrets. Where an answer's fields lie only the framing knows,
// so the protocol that sends a request whose answer carries a secret hands the trace one of
// these for the time the answer may arrive. Every byte read is given to it once, in the order
// read, whether the trace writes a line or not.
class ReadSecretMarks {
  public:
    virtual ~ReadSecretMarks() = default;
    // Whether `byte`, the next byte read, is secret.
    virtual bool isSecret(std::uint8_t byte) = 0;
};

// Hex text of n bytes: two upper-case digits per byte, one blank between bytes; bytes inside
// `secrets` (offsets counted from `data`, starting at `firstOffset`) are shown as "**".
std::string traceHex(const std::uint8_t* data, std::size_t n,
                     const std::vector<SecretRange>& secrets = {}, std::size_t firstOffset = 0);

// traceHex appended to `out`.
void appendTraceHex(spdlog::memory_buf_t& out, const std::uint8_t* data, std::size_t n,
                    const std::vector<SecretRange>& secrets, std::size_t firstOffset);

// The hex trace of a transport's traffic, written to its owner's logger at debug level.
class IoTrace {
  public:
    enum Direction : std::int32_t { Read = 0, Write = 1 };

    IoTrace(IoLayer* owner, bool merge, bool enabled);

    // One transfer: n bytes moved (negative on failure) of `requested`, the bytes at `data`.
    void report(Direction direction, std::int64_t n, std::size_t requested,
                const std::uint8_t* data);

    // Marks bytes of the coming writes as secret. The marks follow the bytes as they go out over
    // one or more writes and lapse once the last marked byte has gone out; setting new marks
    // replaces the old ones. A sender that starts a frame again sets them again.
    void setWriteSecrets(std::vector<SecretRange> ranges);
    void clearWriteSecrets();
    void addWriteSecret(SecretRange range) { writeSecrets_.push_back(range); }
    // While set (not null), the bytes read that `marks` calls secret are shown as "**". Not
    // owned; the setter clears it before `marks` ends.
    void setReadSecretMarks(ReadSecretMarks* marks) { readMarks_ = marks; }
    ReadSecretMarks* readSecretMarks() const { return readMarks_; }
    // Whether the transport's traffic is traced at all (fixed for its life).
    bool enabled() const { return enabled_; }

  private:
    // The transfer's text: hex, "FAIL " for a failure, nothing for no bytes.
    void appendText(spdlog::memory_buf_t& out, Direction direction, std::int64_t n,
                    const std::uint8_t* data) const;
    // The logging part of report, apart from the path every transfer takes.
    void logReport(Direction direction, std::int64_t n, std::size_t requested,
                   const std::uint8_t* data);
    void logLine(Direction direction, std::string_view text);
    void logTransfer(Direction direction, std::int64_t n, const std::uint8_t* data);
    // Writes the line without its trailing blanks.
    void send(spdlog::memory_buf_t& line);
    void consumeWritten(std::int64_t n);
    // readRanges_ := the secret bytes of the n bytes just read, as readMarks_ tells them.
    void markRead(const std::uint8_t* data, std::size_t n);

    std::string pendingRead_;
    std::string pendingWrite_;
    IoLayer* owner_;
    bool merge_;
    bool enabled_;
    std::int32_t lastDirection_ = Read;
    std::vector<SecretRange> writeSecrets_;
    std::size_t writePosition_ = 0;  // bytes written since the marks were set
    ReadSecretMarks* readMarks_ = nullptr;
    std::vector<SecretRange> readRanges_;  // of the transfer being reported; kept storage
};

}  // namespace linkwork
