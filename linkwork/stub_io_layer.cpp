/*
 * Fails each open with a warning and each read or write with -1, so the connection ends in an
 * ordinary transport failure.
 */
#include "linkwork/stub_io_layer.hpp"

#include "linkwork/logger.hpp"

namespace linkwork {

StubIoLayer::StubIoLayer()
    : IoLayer(getLogger(objectLoggerName("StubIoLayer", this)), ioTraceMerged(), ioTraceEnabled()) {
}

// Calls close() here because virtual calls from the base destructor would no longer reach this
// class.
StubIoLayer::~StubIoLayer() { close(); }

bool StubIoLayer::doOpen() {
    logger_->warn("Connection not established");
    return false;
}

void StubIoLayer::doClose() {}

std::int64_t StubIoLayer::writeSome(const std::uint8_t*, std::size_t) { return -1; }

std::int64_t StubIoLayer::readSome(std::uint8_t*, std::size_t) { return -1; }

}  // namespace linkwork
