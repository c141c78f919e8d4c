#pragma once

#include <cstddef>
#include <cstdint>

#include "linkwork/io_layer.hpp"
#include "tests/sim/memory_link.hpp"

namespace sim {

// A driver transport over a MemoryLink, for running the protocols against the simulator without
// sockets. Opening starts a fresh device session, as a new connection would; a link the device
// dropped reads and writes -1 and closes the transport. Supports plain transfer, as TCP does.
class MemoryIoLayer : public linkwork::IoLayer {
  public:
    explicit MemoryIoLayer(MemoryLink& link);
    ~MemoryIoLayer() override;

    bool supportsPlainTransfer() const override { return true; }
    bool clearReceiveBuffer() override;

  protected:
    bool doOpen() override;
    void doClose() override;
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;

  private:
    MemoryLink& link_;
};

}  // namespace sim
