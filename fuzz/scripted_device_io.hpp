#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/in_process_io.hpp"

namespace vestra_fuzz {

// A device that has already said everything it will ever say: reads hand out the script in
// order, at most `chunk` bytes at a time (0: as much as the reader asks for), then a few reads
// that bring nothing, and then the link goes down (-1, closed). The bounded silence lets every
// run end at once instead of spinning until the deadline. Writes are taken whole; the last one
// is kept, so a harness can tell what the driver sent after the answer.
class ScriptedDeviceIo : public vestra_test::InProcessIo {
  public:
    static constexpr int kSilentReads = 4;

    ScriptedDeviceIo(const std::uint8_t* script, std::size_t size, std::size_t chunk);

    // The device of a protocol fuzz input (at least one byte): the first byte holds options,
    // bits 4-6 of it the read limit (0: none); the device says the rest.
    static std::unique_ptr<ScriptedDeviceIo> forInput(const std::uint8_t* data, std::size_t size) {
        return std::make_unique<ScriptedDeviceIo>(data + 1, size - 1, (data[0] >> 4) & 0x07);
    }

    const std::vector<std::uint8_t>& lastWrite() const { return lastWrite_; }
    std::size_t writeCount() const { return writeCount_; }

  protected:
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;

  private:
    const std::uint8_t* script_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t next_ = 0;
    int silentReads_ = 0;
    std::vector<std::uint8_t> lastWrite_;
    std::size_t writeCount_ = 0;
};

}  // namespace vestra_fuzz
