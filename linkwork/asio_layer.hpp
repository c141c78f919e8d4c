#pragma once

#include <poll.h>
#include <spdlog/logger.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include "linkwork/deadline_time.hpp"
#include "linkwork/hot_path.hpp"
#include "linkwork/io_layer.hpp"

namespace linkwork {

enum class TransferMode { Some, All };

// The deadline I/O core of the stream transports (TCP socket, serial port). A transfer moves
// bytes at once on the caller's thread while the channel allows it, and waits for readiness
// (one ppoll for the rest of the transport timeout) only when it would block: the common
// exchange costs its system calls and nothing more. A deadline is not an error: the bytes moved
// so far are returned and the transport stays open. Any other error is logged and closes the
// transport. Opening and closing use the private I/O context through runFor; no handler of it
// runs after the call returns.
template <typename Stream>
class ASIOLayer : public IoLayer {
  public:
    bool clearReceiveBuffer() override;

  protected:
    ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool merge)
        : IoLayer(std::move(logger), merge, ioTraceEnabled()), stream(ioContext) {}

    std::int64_t writeSomeBuffers(ConstBufferSequence buffers) override {
        std::size_t count = 0;
        return transferBlocks<true>(buffers, count, TransferMode::Some);
    }
    VESTRA_HOT std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override {
        std::size_t count = 0;
        return transferBlock<true>(const_cast<std::uint8_t*>(data), length, count,
                                   TransferMode::Some);
    }
    std::int64_t readSomeBuffers(MutableBufferSequence buffers) override {
        std::size_t count = 0;
        return transferBlocks<false>(buffers, count, TransferMode::Some);
    }
    VESTRA_HOT std::int64_t readSome(std::uint8_t* data, std::size_t length) override {
        std::size_t count = 0;
        return transferBlock<false>(data, length, count, TransferMode::Some);
    }
    bool writeAllBuffers(ConstBufferSequence buffers, std::size_t& count) override {
        return transferBlocks<true>(buffers, count, TransferMode::All) ==
               static_cast<std::int64_t>(totalSize(buffers));
    }
    bool writeAll(const std::uint8_t* data, std::size_t length, std::size_t& count) override {
        return transferBlock<true>(const_cast<std::uint8_t*>(data), length, count,
                                   TransferMode::All) == static_cast<std::int64_t>(length);
    }
    bool readAllBuffers(MutableBufferSequence buffers, std::size_t& count) override {
        return transferBlocks<false>(buffers, count, TransferMode::All) ==
               static_cast<std::int64_t>(totalSize(buffers));
    }
    bool readAll(std::uint8_t* data, std::size_t length, std::size_t& count) override {
        return transferBlock<false>(data, length, count, TransferMode::All) ==
               static_cast<std::int64_t>(length);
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
    // Sockets take MSG_DONTWAIT (and MSG_NOSIGNAL: a send never raises SIGPIPE); the serial port
    // is opened non-blocking, so plain readv/writev never wait on it.
    static constexpr bool kSocket = requires(Stream & s) { s.non_blocking(); };

    template <bool Write>
    std::int64_t transferBlock(std::uint8_t* data, std::size_t length, std::size_t& count,
                               TransferMode mode) {
        iovec block{data, length};
        return transfer<Write>(&block, 1, length, count, mode);
    }

    template <bool Write, typename Sequence>
    std::int64_t transferBlocks(const Sequence& buffers, std::size_t& count, TransferMode mode) {
        constexpr std::size_t kInline = 8;
        iovec inlineBlocks[kInline];
        std::vector<iovec> manyBlocks;
        iovec* blocks = inlineBlocks;
        if (buffers.size() > kInline) {
            manyBlocks.resize(buffers.size());
            blocks = manyBlocks.data();
        }
        std::size_t used = 0;
        for (const auto& b : buffers) {
            if (b.size == 0) continue;
            blocks[used++] = iovec{const_cast<std::uint8_t*>(b.data), b.size};
        }
        return transfer<Write>(blocks, used, totalSize(buffers), count, mode);
    }

    // One attempt that never waits: bytes moved, or -1 with errno set.
    template <bool Write>
    ssize_t attempt(iovec* blocks, std::size_t used) {
        const int fd = stream.native_handle();
        const int n = static_cast<int>(std::min<std::size_t>(used, IOV_MAX));
        if constexpr (kSocket) {
            return socketCall<Write>(blocks, static_cast<std::size_t>(n),
                                     MSG_DONTWAIT | (Write ? MSG_NOSIGNAL : 0));
        } else {
            if constexpr (Write) {
                return ::writev(fd, blocks, n);
            } else {
                return ::readv(fd, blocks, n);
            }
        }
    }

    // Moves bytes at once while the channel takes or gives them; only when it would block does
    // it wait for readiness, once per block-up, for what is left of the transport timeout. The
    // transfer is tried before the deadline is looked at, so bytes that are there always count.
    // `Some` ends after the first bytes; `All` when every byte moved. A deadline returns the
    // count so far; any other failure is logged and closes the transport.
    template <bool Write>
    VESTRA_HOT std::int64_t transfer(iovec* blocks, std::size_t used, std::size_t total,
                                     std::size_t& count, TransferMode mode) {
        const char* problem = Write ? "write problem: {}" : "read problem: {}";
        const auto timeout = timeoutDuration(getTimeout());
        // The clock starts when the transfer first has to wait: until then only non-blocking
        // calls ran, and a transfer that moves its bytes at once never reads it. A timeout the
        // caller gave with its start counts from there without a reading of our own.
        const std::chrono::steady_clock::time_point origin = timeoutOrigin();
        std::chrono::steady_clock::time_point deadline{};
        bool timed = false;
        const auto startClock = [&] {
            deadline = (origin != std::chrono::steady_clock::time_point{}
                            ? origin
                            : std::chrono::steady_clock::now()) +
                       timeout;
            timed = true;
        };
        std::size_t done = 0;
        boost::system::error_code ec;
        // A socket read starts with one receive that may block for most of the timeout: the
        // answer to what was just sent costs one system call, as in a plain blocking client.
        bool blockFirst = false;
        if constexpr (!Write && kSocket) blockFirst = blockingReads_ && armReceiveTimeout(timeout);
        // A read that had to wait last time most likely waits again (the answer to what was
        // just sent): wait for it first and save the attempt that would only say "not yet".
        bool waitFirst = !Write && !blockFirst && readWaited_;
        readWaited_ = false;
        if (blockFirst || waitFirst) startClock();
        while (done < total) {
            if (waitFirst) {
                waitFirst = false;
                if (!waitReady(Write, deadline, ec)) break;
            }
            ssize_t n = 0;
            if constexpr (!Write && kSocket) {
                n = blockFirst ? blockingReceive(blocks, used) : attempt<Write>(blocks, used);
                blockFirst = false;
            } else {
                n = attempt<Write>(blocks, used);
            }
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                if (mode == TransferMode::Some) break;
                skip(blocks, used, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {
                // The peer closed its end (a read of 0 bytes from a non-empty buffer).
                ec = boost::asio::error::eof;
                break;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                ec.assign(errno, boost::system::system_category());
                break;
            }
            if (!timed) {
                startClock();
                if (timeout.count() == 0) break;
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            if constexpr (!Write) readWaited_ = true;
            if (!waitReady(Write, deadline, ec)) break;
        }
        count = done;
        if (!ec) return static_cast<std::int64_t>(done);
        logger_->error(fmt::runtime(problem), ec.message());
        close();
        return -1;
    }

    // Waits until the channel is ready, has failed or hung up (the next attempt says which), or
    // the deadline passed; false with `ec` set when the wait itself failed.
    bool waitReady(bool write, std::chrono::steady_clock::time_point deadline,
                   boost::system::error_code& ec) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            deadline - std::chrono::steady_clock::now());
        const std::int64_t ns = std::max<std::int64_t>(0, left.count());
        const timespec wait{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
        pollfd ready{stream.native_handle(), static_cast<short>(write ? POLLOUT : POLLIN), 0};
        if (::ppoll(&ready, 1, &wait, nullptr) < 0 && errno != EINTR) {
            ec.assign(errno, boost::system::system_category());
            return false;
        }
        if ((ready.revents & POLLNVAL) != 0) {
            ec.assign(EBADF, boost::system::system_category());
            return false;
        }
        return true;
    }

    bool readWaited_ = false;

    // Blocking receives: the socket is in blocking mode and its receive timeout (SO_RCVTIMEO)
    // is kept at a value safely inside the transport timeout. The kernel may end that wait
    // later than asked (whole clock ticks, coarser timer slots for long waits: up to an eighth
    // longer), so it is armed with at most 7/8 of the timeout less two ticks of the slowest
    // clock, and the rest of the timeout is waited for with ppoll, which keeps its time. The
    // timeout is set again only when the one in force is outside [budget / 2, budget].
    static constexpr std::chrono::nanoseconds kTickMargin{25'000'000};
    static constexpr std::chrono::nanoseconds kShortestBlockingWait{10'000'000};

    bool armReceiveTimeout(std::chrono::nanoseconds timeout) {
        const std::chrono::nanoseconds budget = timeout * 7 / 8 - kTickMargin;
        if (budget < kShortestBlockingWait) return false;
        if (receiveTimeout_ <= budget && receiveTimeout_ >= budget / 2) return true;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(budget).count();
        const timeval value{static_cast<time_t>(us / 1000000),
                            static_cast<suseconds_t>(us % 1000000)};
        if (::setsockopt(stream.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) !=
            0) {
            return false;
        }
        receiveTimeout_ = std::chrono::microseconds(us);
        return true;
    }

    // One receive that waits for the first bytes at most the armed receive timeout: bytes
    // moved, or -1 with errno set (EAGAIN once that timeout passed).
    ssize_t blockingReceive(iovec* blocks, std::size_t used) {
        return socketCall<false>(blocks, std::min<std::size_t>(used, IOV_MAX), 0);
    }

    // One block goes by send/recv, which the kernel takes a shorter way than the message calls
    // (no message header or vector to copy in).
    template <bool Write>
    ssize_t socketCall(iovec* blocks, std::size_t used, int flags) {
        const int fd = stream.native_handle();
        if (used == 1) {
            if constexpr (Write) {
                return ::send(fd, blocks->iov_base, blocks->iov_len, flags);
            } else {
                return ::recv(fd, blocks->iov_base, blocks->iov_len, flags);
            }
        }
        msghdr message{};
        message.msg_iov = blocks;
        message.msg_iovlen = used;
        if constexpr (Write) {
            return ::sendmsg(fd, &message, flags);
        } else {
            return ::recvmsg(fd, &message, flags);
        }
    }

  protected:
    // Puts the freshly connected socket in blocking mode for the receives above (sends keep
    // MSG_DONTWAIT). Called by the socket transport after a connect; undone by forgetBlocking.
    void allowBlockingReads() {
        if constexpr (kSocket) {
            boost::system::error_code ec;
            stream.native_non_blocking(false, ec);
            blockingReads_ = !ec;
            receiveTimeout_ = std::chrono::nanoseconds(0);
        }
    }
    void forgetBlockingReads() {
        blockingReads_ = false;
        receiveTimeout_ = std::chrono::nanoseconds(0);
    }

  private:
    bool blockingReads_ = false;
    std::chrono::nanoseconds receiveTimeout_{0};  // 0: none armed (the socket would wait forever)

    static void skip(iovec*& blocks, std::size_t& used, std::size_t n) {
        while (used > 0 && n >= blocks->iov_len) {
            n -= blocks->iov_len;
            ++blocks;
            --used;
        }
        if (used > 0) {
            blocks->iov_base = static_cast<std::uint8_t*>(blocks->iov_base) + n;
            blocks->iov_len -= n;
        }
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
