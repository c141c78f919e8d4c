#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/in_process_io.hpp"

namespace vestra_bench {

enum class Framing { V1, V2 };

// A device that answers every request with the same answer at once, on the caller's thread: what
// remains of a command's time is the driver's own work (serialise, frame, parse). It speaks the
// link control both framings need to connect: NAK to ENQ in V1, an answer to the synchronisation
// packet in V2; V2 answers carry the request's packet id. In V1 it may instead keep an answer for
// each command code.
class CannedAnswerIo : public vestra_test::InProcessIo {
  public:
    // `answer`: the answer's command bytes (echoed code, result, fields).
    CannedAnswerIo(Framing framing, std::vector<std::uint8_t> answer);
    // V1. `answers`: by command code, the answer's fields after the result byte; any other code
    // is answered "not supported" (55).
    explicit CannedAnswerIo(const std::map<std::uint8_t, std::vector<std::uint8_t>>& answers);

    bool clearReceiveBuffer() override;

  protected:
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;

  private:
    void answerV1(const std::uint8_t* data, std::size_t length);
    void answerV2(const std::uint8_t* data, std::size_t length);
    void queueV2Packet(std::uint16_t id, const std::vector<std::uint8_t>& command);

    Framing framing_;
    std::vector<std::uint8_t> answer_;
    // By command code: ACK and the answer frame, built once.
    std::vector<std::vector<std::uint8_t>> v1Replies_;
    std::vector<std::uint8_t> pending_;  // what the next reads hand out
    std::size_t next_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace vestra_bench
