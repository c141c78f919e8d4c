#pragma once

#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/logger.h>

#include "linkwork/deadline_time.hpp"
#include "linkwork/io_layer.hpp"

namespace linkwork {

enum class TransferMode { Some, All };

// The deadline I/O core of the stream transports (TCP socket, serial port). Each transfer is one
// asynchronous operation on a private I/O context, run on the caller's thread until it completes
// or the transport timeout passes; then it is cancelled and run to its end, so no handler ever
// runs after the call returns. A deadline is not an error: the bytes moved so far are returned
// and the transport stays open. Any other error is logged and closes the transport.
template <typename Stream>
class ASIOLayer : public IoLayer {
public:
    bool clearReceiveBuffer() override;

protected:
    ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool merge)
        : IoLayer(std::move(logger), merge, ioTraceEnabled()), stream(ioContext) {}

    std::int64_t writeSome(ConstBufferSequence buffers) override {
        std::size_t count = 0;
        return writeWithDeadline(toAsio(buffers), count, TransferMode::Some);
    }
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override {
        std::size_t count = 0;
        return writeWithDeadline(boost::asio::buffer(data, length), count, TransferMode::Some);
    }
    std::int64_t readSome(MutableBufferSequence buffers) override {
        std::size_t count = 0;
        return readWithDeadline(toAsio(buffers), count, TransferMode::Some);
    }
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override {
        std::size_t count = 0;
        return readWithDeadline(boost::asio::buffer(data, length), count, TransferMode::Some);
    }
    bool writeAll(ConstBufferSequence buffers, std::size_t& count) override {
        return writeWithDeadline(toAsio(buffers), count, TransferMode::All) ==
               static_cast<std::int64_t>(totalSize(buffers));
    }
    bool writeAll(const std::uint8_t* data, std::size_t length, std::size_t& count) override {
        return writeWithDeadline(boost::asio::buffer(data, length), count, TransferMode::All) ==
               static_cast<std::int64_t>(length);
    }
    bool readAll(MutableBufferSequence buffers, std::size_t& count) override {
        return readWithDeadline(toAsio(buffers), count, TransferMode::All) ==
               static_cast<std::int64_t>(totalSize(buffers));
    }
    bool readAll(std::uint8_t* data, std::size_t length, std::size_t& count) override {
        return readWithDeadline(boost::asio::buffer(data, length), count, TransferMode::All) ==
               static_cast<std::int64_t>(length);
    }

    template <typename Buffers>
    std::int64_t readWithDeadline(const Buffers& buffers, std::size_t& count, TransferMode mode) {
        auto state = std::make_shared<OpState>();
        auto done = [state](const boost::system::error_code& ec, std::size_t n) {
            state->finish(ec, n);
        };
        if (mode == TransferMode::Some) {
            stream.async_read_some(buffers, done);
        } else {
            boost::asio::async_read(stream, buffers, done);
        }
        return finishTransfer(*state, count, "read problem: {}");
    }

    // A write cut off by its deadline reports the bytes that did go out.
    template <typename Buffers>
    std::int64_t writeWithDeadline(const Buffers& buffers, std::size_t& count, TransferMode mode) {
        auto state = std::make_shared<OpState>();
        auto done = [state](const boost::system::error_code& ec, std::size_t n) {
            state->finish(ec, n);
        };
        if (mode == TransferMode::Some) {
            stream.async_write_some(buffers, done);
        } else {
            boost::asio::async_write(stream, buffers, done);
        }
        return finishTransfer(*state, count, "write problem: {}");
    }

    // Runs the context for at most `duration`, then cancels what is pending and runs it to its
    // end. Failures are logged, never thrown.
    void runFor(std::chrono::nanoseconds duration) {
        try {
            ioContext.restart();
            ioContext.run_until(std::chrono::steady_clock::now() + duration);
            if (ioContext.stopped()) return;
            // A composed transfer whose step completed just before the deadline starts its next
            // step from that step's handler, after the cancel: cancel again after every handler,
            // or that step would wait for the peer with no deadline.
            boost::system::error_code ignored;
            stream.cancel(ignored);
            while (ioContext.run_one() > 0) {
                stream.cancel(ignored);
            }
        } catch (const boost::system::system_error& e) {
            logger_->error("{}", e.code().message());
        } catch (const std::exception& e) {
            logger_->error("{}", e.what());
        }
    }

    boost::asio::io_context ioContext;
    Stream stream;

private:
    // Shared with the completion handler, so a handler that still runs after a failed run
    // writes into live memory.
    struct OpState {
        bool completed = false;
        boost::system::error_code ec;
        std::size_t bytes = 0;
        void finish(const boost::system::error_code& e, std::size_t n) {
            completed = true;
            ec = e;
            bytes = n;
        }
    };

    std::int64_t finishTransfer(const OpState& state, std::size_t& count, const char* problem) {
        runFor(timeoutDuration(getTimeout()));
        count = state.bytes;
        if (!state.completed) {
            // The context failed under the operation; closing the stream aborts it.
            logger_->error(fmt::runtime(problem), "operation did not complete");
            close();
            return -1;
        }
        if (!state.ec || state.ec == boost::asio::error::operation_aborted) {
            return static_cast<std::int64_t>(state.bytes);
        }
        logger_->error(fmt::runtime(problem), state.ec.message());
        close();
        return -1;
    }

    template <typename Sequence>
    static auto toAsio(const Sequence& buffers) {
        using Buffer = std::conditional_t<std::is_same_v<Sequence, ConstBufferSequence>,
                                          boost::asio::const_buffer, boost::asio::mutable_buffer>;
        std::vector<Buffer> out;
        out.reserve(buffers.size());
        for (const auto& b : buffers) out.emplace_back(b.data, b.size);
        return out;
    }
};

template <typename Stream>
bool ASIOLayer<Stream>::clearReceiveBuffer() {
    int pending = 0;
    if (::ioctl(stream.native_handle(), FIONREAD, &pending) < 0) {
        const boost::system::error_code ec(errno, boost::system::system_category());
        logger_->error("{}", ec.message());
        return false;
    }
    if (pending <= 0) return true;
    logger_->warn("{} bytes in recv buffer, clearing now", pending);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(pending));
    const std::int64_t rc = readSome(scratch.data(), scratch.size());
    if (rc > 0 && rc == pending) {
        logger_->debug("cleared ok");
        return true;
    }
    logger_->debug("unable to clear ok");
    return false;
}

}  // namespace linkwork
