#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linkwork/io_buffer.hpp"
#include "linkwork/io_trace.hpp"

namespace spdlog {
class logger;
}

namespace linkwork {

// The byte transport to one device or one network service.
//
// Contract: transports never throw; failed transfers return -1 (or false) after logging why.
// A deadline that passes is not an error: a read returns what arrived (possibly 0). There is no
// lock inside: one thread at a time uses a transport, and its single holder serialises that use.
// A transport is closed at construction and after close(); implementations also close
// themselves when the channel fails, and the holder opens again.
class IoLayer {
  public:
    static constexpr std::int64_t kDefaultTimeoutMs = 10000;

    IoLayer(const IoLayer&) = delete;
    IoLayer& operator=(const IoLayer&) = delete;
    virtual ~IoLayer();

    // A new transport for a connection URI; never empty (a stub that never opens when the URI
    // names no usable transport).
    static std::unique_ptr<IoLayer> createFromURI(const std::string& uri);

    virtual std::int64_t getTimeout() const;
    virtual void setTimeout(std::int64_t milliseconds);  // negative is stored as 0
    // The timeout counted from `origin`, a reading of the steady clock the caller took just
    // before (nothing but its own work since): a transfer that has to wait stops at origin +
    // milliseconds, and one that moves its bytes at once reads no clock. A socket's first
    // blocking receive sizes its own limit from the call, which is why the reading must be
    // fresh. Holds until the next setTimeout, which counts from the wait again.
    void setTimeoutFrom(std::int64_t milliseconds, std::chrono::steady_clock::time_point origin);
    virtual bool isOpen() const;
    virtual bool hasOption(const std::string& name) const;
    virtual std::int32_t getOption(const std::string& name) const;
    virtual void setOption(const std::string& name, std::int32_t value);
    virtual bool supportsPlainTransfer() const;
    // Drops input that is waiting; false when nothing could be purged.
    virtual bool clearReceiveBuffer();

    bool open();
    void close();
    std::int64_t read(std::uint8_t* data, std::size_t length);
    std::int64_t write(const std::uint8_t* data, std::size_t length);
    bool readExactly(std::uint8_t* data, std::size_t length);
    bool writeExactly(const std::uint8_t* data, std::size_t length);
    void setLogLevel(spdlog::level::level_enum level);

    // Marks bytes of the next outgoing frame that the trace must mask (see IoTrace).
    void setWriteSecrets(std::vector<SecretRange> ranges);
    void clearWriteSecrets();
    // Adds one mark to those set since the last clearWriteSecrets (kept storage, no allocation
    // once it has grown).
    void addWriteSecret(SecretRange range);
    // Masks in the trace the bytes read that `marks` calls secret, until set again (see
    // IoTrace::setReadSecretMarks).
    void setReadSecretMarks(ReadSecretMarks* marks);
    ReadSecretMarks* readSecretMarks() const;
    // Whether this transport traces its traffic at all; fixed for its life. Without a trace no
    // byte can show, and a sender need not mark any.
    bool tracesTraffic() const { return trace_.enabled(); }

    spdlog::logger& logger() const { return *logger_; }

  protected:
    IoLayer(std::shared_ptr<spdlog::logger> logger, bool merge, bool traceEnabled);

    // When the timeout in force started, if setTimeoutFrom said so; the clock's epoch if not.
    std::chrono::steady_clock::time_point timeoutOrigin() const { return timeoutOrigin_; }

    virtual bool doOpen() = 0;
    virtual void doClose() = 0;

    // A transport implements the single-block transfers; the buffer-sequence forms, which gather
    // or scatter through them unless overridden, have names of their own, so that overriding one
    // form hides no other.
    virtual std::int64_t writeSomeBuffers(ConstBufferSequence buffers);
    virtual std::int64_t writeSome(const std::uint8_t* data, std::size_t length) = 0;
    virtual std::int64_t readSomeBuffers(MutableBufferSequence buffers);
    virtual std::int64_t readSome(std::uint8_t* data, std::size_t length) = 0;
    virtual bool writeAllBuffers(ConstBufferSequence buffers, std::size_t& count);
    virtual bool writeAll(const std::uint8_t* data, std::size_t length, std::size_t& count);
    virtual bool readAllBuffers(MutableBufferSequence buffers, std::size_t& count);
    virtual bool readAll(std::uint8_t* data, std::size_t length, std::size_t& count);

    std::shared_ptr<spdlog::logger> logger_;

  private:
    template <typename Transfer>
    bool transferAll(std::size_t length, std::size_t& count, Transfer&& partial);

    std::int64_t timeoutMs_ = kDefaultTimeoutMs;
    std::chrono::steady_clock::time_point timeoutOrigin_{};  // none: the clock's epoch
    bool open_ = false;
    IoTrace trace_;
};

// Trace switches every transport passes to its base, from the transport library's switch word.
bool ioTraceEnabled();
bool ioTraceMerged();

}  // namespace linkwork
