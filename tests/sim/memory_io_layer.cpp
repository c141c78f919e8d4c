/*
 * Adapts the driver's transport interface to a MemoryLink, which it borrows and which must outlive
 * it. Opening and closing map to reconnect and disconnect, and a failed read or write closes the
 * transport before returning -1.
 */
#include "tests/sim/memory_io_layer.hpp"

#include <chrono>

#include "linkwork/logger.hpp"

namespace sim {

MemoryIoLayer::MemoryIoLayer(MemoryLink& link)
    : IoLayer(linkwork::getLogger(linkwork::objectLoggerName("MemoryIoLayer", this)),
              linkwork::ioTraceMerged(), linkwork::ioTraceEnabled()),
      link_(link) {}

// Closed here because doClose no longer dispatches to this class once the base destructor runs.
MemoryIoLayer::~MemoryIoLayer() { close(); }

bool MemoryIoLayer::clearReceiveBuffer() {
    link_.clearReceived();
    return true;
}

bool MemoryIoLayer::doOpen() {
    link_.reconnect();
    return true;
}

void MemoryIoLayer::doClose() { link_.disconnect(); }

std::int64_t MemoryIoLayer::writeSome(const std::uint8_t* data, std::size_t length) {
    if (!link_.write(std::span(data, length))) {
        logger_->error("memory link is down");
        close();
        return -1;
    }
    return static_cast<std::int64_t>(length);
}

std::int64_t MemoryIoLayer::readSome(std::uint8_t* data, std::size_t length) {
    // A timeout gives 0 and leaves the transport open.
    const int n = link_.read(data, length, std::chrono::milliseconds(getTimeout()));
    if (n < 0) {
        logger_->error("memory link is down");
        close();
        return -1;
    }
    return n;
}

}  // namespace sim
