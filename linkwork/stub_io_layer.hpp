#pragma once

#include <cstddef>
#include <cstdint>

#include "linkwork/io_layer.hpp"

namespace linkwork {

// The transport that never connects: it stands in for a URI that names no usable transport,
// so the layers above always own a transport and report the failure through their usual paths.
class StubIoLayer : public IoLayer {
  public:
    StubIoLayer();
    ~StubIoLayer() override;

  protected:
    bool doOpen() override;
    void doClose() override;
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;
};

}  // namespace linkwork
