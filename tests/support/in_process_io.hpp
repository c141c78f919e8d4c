#pragma once

// Header-only, with no test framework in it: the fuzz targets and the benchmarks, which are
// built without the tests, use it too.

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "linkwork/io_layer.hpp"

namespace vestra_test {

// A transport whose device lives in the subclass and answers on the caller's thread: opening
// always succeeds and there is no channel to close, so what a run measures or explores is the
// driver's own work. Plain transfer is allowed, as over TCP.
class InProcessIo : public linkwork::IoLayer {
  public:
    ~InProcessIo() override { close(); }

    bool supportsPlainTransfer() const override { return true; }

    // A logger whose lines go nowhere; its level still decides what the driver formats.
    static std::shared_ptr<spdlog::logger> quietLogger(const char* name) {
        return std::make_shared<spdlog::logger>(name,
                                                std::make_shared<spdlog::sinks::null_sink_mt>());
    }

  protected:
    InProcessIo(std::shared_ptr<spdlog::logger> logger, bool merge, bool traceEnabled)
        : IoLayer(std::move(logger), merge, traceEnabled) {}

    bool doOpen() override { return true; }
    void doClose() override {}

    // Copies what fits of `pending` from `next` on into `data` and moves `next` past it.
    static std::size_t handOut(std::span<const std::uint8_t> pending, std::size_t& next,
                               std::uint8_t* data, std::size_t length) {
        const std::size_t n = std::min(length, pending.size() - next);
        if (n > 0) {
            std::memcpy(data, pending.data() + next, n);
        }
        next += n;
        return n;
    }
};

}  // namespace vestra_test
