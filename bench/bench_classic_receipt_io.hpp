#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/in_process_io.hpp"

namespace vestra_bench {

// A V1 device that answers each command at once, on the caller's thread, with the answer kept
// for its code; any other command is answered "not supported" (55). What a receipt costs over
// it is the driver's own work.
class ReceiptAnswerIo : public vestra_test::InProcessIo {
  public:
    // `answers`: by command code (one byte), the answer's fields after the result byte.
    explicit ReceiptAnswerIo(const std::map<std::uint8_t, std::vector<std::uint8_t>>& answers);

    bool clearReceiveBuffer() override;

  protected:
    using InProcessIo::readSome;
    using InProcessIo::writeSome;

    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;

  private:
    // ACK and the answer frame of every code, built once.
    std::vector<std::vector<std::uint8_t>> replies_;
    const std::vector<std::uint8_t>* pending_ = nullptr;
    std::vector<std::uint8_t> nak_;
    std::size_t next_ = 0;
};

}  // namespace vestra_bench
