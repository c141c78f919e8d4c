/*
 * Carries messages from the fiscal storage to the OFD server and stores the replies, once on
 * request or repeatedly on a background thread. exchangeOnce takes the message through fetchData,
 * passes it to transfer for the TCP exchange and gives the reply to storeReply; fail records why a
 * step went wrong. The thread repeats this with a wait between rounds, which stop can cut short
 * through wake_. control_ keeps start and stop from overlapping, while mutex_ guards the settings
 * and the last failure and is not held during device or network work.
 */
#include "device/fdo_sender_service.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/device_properties.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/ofd_reply_reader.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "linkwork/uri_parts.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

using Clock = std::chrono::steady_clock;

// The settings are read from row 1 of the OFD table, whose number comes from the device
// properties.
constexpr std::uint8_t kOfdRow = 1;
constexpr std::uint8_t kHostField = 1;
constexpr std::uint8_t kPortField = 2;
constexpr std::uint8_t kTimeoutField = 3;
// Stands in for a timeout of 0, with which the deadline would have passed before the connection
// was tried.
constexpr std::uint64_t kZeroTimeoutReplacement = 30000;
// Far beyond any sensible exchange, and small enough for any clock arithmetic.
constexpr std::uint64_t kLongestTimeoutMs = 24ULL * 3600 * 1000;
constexpr std::int32_t kUnknownError = -8;

bool portInRange(std::int64_t port) { return port >= 1 && port <= 65535; }

std::string portRangeText(std::int64_t port) {
    return fmt::format("OFD port {} is outside 1 to 65535", port);
}

std::string hostText(const std::string& host) {
    return fmt::format("OFD host \"{}\" is neither a host name nor an address", host);
}

// The result of a storage command that failed; a failure that carries no code of its own counts
// as the driver's unknown error, never as success.
CommandResult refusal(const Exception& e) {
    if (e.code() == 0) return {kUnknownError, ResultMaker::driver};
    return e.result();
}

// Time left until `deadline` in whole milliseconds, rounded up; 0 once it has passed.
std::int64_t millisecondsLeft(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounding up keeps a remaining 0.3 ms from being reported as 0, which callers take as time
    // run out.
    return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

}  // namespace

FDOSenderService::FDOSenderService(KorvelFiscalPrinter& device, FDOSenderConfig config,
                                   std::uint64_t periodSeconds)
    : device_(device),
      config_(std::move(config)),
      period_(periodSeconds),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("FDOSenderService", this))) {
    logger_->set_level(spdlog::level::debug);
}

// The thread works on this object, and destroying a std::thread that is still joinable ends the
// process, so it must be joined first.
FDOSenderService::~FDOSenderService() { stop(); }

// A running thread picks this up at its next exchange, since exchangeOnce takes a fresh copy. With
// valid set, start does not read the settings from the device.
void FDOSenderService::setConfig(const FDOSenderConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
}

FDOSenderConfig FDOSenderService::getConfig() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// A wait already in progress keeps its old length. Values below the minimum are raised by start
// and waitPeriod, not here.
void FDOSenderService::setPeriod(std::uint64_t seconds) {
    std::lock_guard lock(mutex_);
    period_ = seconds;
}

std::string FDOSenderService::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

CommandResult FDOSenderService::lastResult() const {
    std::lock_guard lock(mutex_);
    return lastResult_;
}

// Returns the settings without storing them and throws when the port or host is unusable, so the
// caller's current config stays untouched on failure.
FDOSenderConfig FDOSenderService::readConfigFromDevice() {
    DeviceProperties& properties = device_.getDeviceProperties();
    const std::uint8_t table = properties.getOfdTableNmb();
    FDOSenderConfig config;
    config.timeout = device_.readTableInt(table, kOfdRow, kTimeoutField, DeviceContext::kSysAdmin);
    // The seconds are compared with the limit before multiplying, so a huge value cannot wrap: 30
    // becomes 30000 ms, and 86401 becomes the one-day limit of 86400000 ms.
    if (properties.getModelKind() == 1) {
        // These models keep seconds.
        config.timeout =
            config.timeout > kLongestTimeoutMs / 1000 ? kLongestTimeoutMs : config.timeout * 1000;
    }
    // Tested after the conversion, so it covers devices of both units.
    if (config.timeout == 0) {
        logger_->warn("OFD exchange timeout 0, set to {}ms", kZeroTimeoutReplacement);
        config.timeout = kZeroTimeoutReplacement;
    }
    logger_->info("OFD exchange timeout is {}ms", config.timeout);
    config.password = device_.getSysAdminPassword();
    const std::uint64_t port =
        device_.readTableInt(table, kOfdRow, kPortField, DeviceContext::kSysAdmin);
    // The test runs on the unsigned value, before any narrowing. For the message the port is
    // capped at the signed maximum, so that a huge one is not shown as negative.
    if (port < 1 || port > 65535) {
        throw OutOfRangeException(portRangeText(static_cast<std::int64_t>(
            std::min<std::uint64_t>(port, std::numeric_limits<std::int64_t>::max()))));
    }
    config.port = static_cast<std::int32_t>(port);
    config.host = device_.readTableString(table, kOfdRow, kHostField, DeviceContext::kSysAdmin);
    if (!isHostNameOrAddress(config.host)) throw OutOfRangeException(hostText(config.host));
    config.valid = true;
    return config;
}

// Code 0 with empty data means there is nothing to send; a non-zero code means the storage could
// not be read. Exceptions from the storage commands are turned into such codes here.
CommandResult FDOSenderService::fetchData(std::vector<std::uint8_t>& data) {
    const auto password = static_cast<std::uint32_t>(getConfig().password);
    data.clear();
    try {
        NativeFiscalPrinter& native = device_.getNative();
        // Holds the protocol lock from the state request to the last block, so another thread's
        // command cannot come between them and change what is being read.
        ScopedPasswordLock guard(native, password);
        const auto state = native.getFsBufferData();
        state.throwOnError();
        // A block size of 0 would keep the loop below from advancing. Here, as for a length of 0,
        // the caller gets an empty message.
        if (state.length == 0 || state.maxBlockSize == 0) return state.result();
        data.reserve(state.length);
        // The last block is cut to what remains: 300 bytes in blocks of 128 are read at offsets 0,
        // 128 and 256 with sizes 128, 128 and 44.
        for (std::size_t offset = 0; offset < state.length; offset += state.maxBlockSize) {
            const auto size = static_cast<std::uint8_t>(
                std::min<std::size_t>(state.maxBlockSize, state.length - offset));
            const auto block = native.getFsBufferBlock(static_cast<std::uint16_t>(offset), size);
            block.throwOnError();
            data.insert(data.end(), block.data.begin(), block.data.end());
        }
        return state.result();
    } catch (const Exception& e) {
        logger_->error("getData: {}", e.what());
        // Drops the blocks read before the failure, so that a partial message is not taken for a
        // whole one.
        data.clear();
        return refusal(e);
    }
}

// A failed read and an empty storage both give an empty vector; the code that tells them apart is
// only logged or dropped here.
std::vector<std::uint8_t> FDOSenderService::getData() {
    std::vector<std::uint8_t> data;
    fetchData(data);
    return data;
}

bool FDOSenderService::putData(const std::vector<std::uint8_t>& reply) {
    return storeReply(reply).code == 0;
}

CommandResult FDOSenderService::storeReply(const std::vector<std::uint8_t>& reply) {
    const auto password = static_cast<std::uint32_t>(getConfig().password);
    try {
        // Length and offsets go to the storage as 16-bit numbers, so 65535 bytes is the most they
        // can describe. The exception is caught below and returned as a result.
        if (reply.size() > 0xFFFF) {
            throw OutOfRangeException(
                fmt::format("a reply of {} bytes does not fit the storage", reply.size()));
        }
        NativeFiscalPrinter& native = device_.getNative();
        ScopedPasswordLock guard(native, password);
        const auto start = native.startWriteFsData(static_cast<std::uint16_t>(reply.size()));
        start.throwOnError();
        // With a block size of 0 the offset would never move and the loop would not end.
        if (start.maxBlockSize == 0) throw Exception(-9, "max block size can't be 0");
        for (std::size_t offset = 0; offset < reply.size(); offset += start.maxBlockSize) {
            const std::size_t size =
                std::min<std::size_t>(start.maxBlockSize, reply.size() - offset);
            const std::vector<std::uint8_t> block(
                reply.begin() + static_cast<std::ptrdiff_t>(offset),
                reply.begin() + static_cast<std::ptrdiff_t>(offset + size));
            // The first refused block throws, which ends the loop and leaves the remaining blocks
            // unsent.
            native
                .writeFsData(static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(size),
                             block)
                .throwOnError();
        }
        return start.result();
    } catch (const Exception& e) {
        logger_->error("putData:{}", e.what());
        return refusal(e);
    }
}

// Text and result are replaced under one lock so that they describe the same failure. The code is
// returned to let callers record and leave in one statement.
int FDOSenderService::fail(std::string reason, CommandResult result) {
    std::lock_guard lock(mutex_);
    lastFailure_ = std::move(reason);
    lastResult_ = result;
    return result.code;
}

int FDOSenderService::exchangeOnce() {
    {
        // Clearing first means that after a successful round, or one with nothing to send, no
        // earlier failure is still reported.
        std::lock_guard lock(mutex_);
        lastFailure_.clear();
        lastResult_ = {0, ResultMaker::device};
    }
    // The config may come straight from setConfig, so port and host are checked here as well as in
    // readConfigFromDevice.
    const FDOSenderConfig config = getConfig();
    // The host is handed to the transport as it stands, never pasted into a URI; it must still
    // name a host or an address, and the port must be one.
    if (!portInRange(config.port)) {
        logger_->error("{}", portRangeText(config.port));
        return fail(portRangeText(config.port));
    }
    if (!isHostNameOrAddress(config.host)) {
        logger_->error("{}", hostText(config.host));
        return fail(hostText(config.host));
    }

    std::vector<std::uint8_t> message;
    if (const CommandResult fetched = fetchData(message); fetched.code != 0) {
        return fail("the fiscal storage refused to give its message", fetched);
    }
    // An empty storage is a normal outcome: the round counts as successful and no connection is
    // opened.
    if (message.empty()) {
        logger_->debug("no data to send");
        return 0;
    }
    std::vector<std::uint8_t> reply;
    // transfer has already recorded its reason through fail, so only the failure itself is passed
    // on.
    if (transfer(message, reply) != 0) return -1;
    if (const CommandResult stored = storeReply(reply); stored.code != 0) {
        logger_->debug("exchange failed");
        return fail("the fiscal storage refused the OFD's reply", stored);
    }
    logger_->debug("exchange successful");
    return 0;
}

// Returns 0 only with a complete reply; on every failure path `reply` is left as it was.
int FDOSenderService::transfer(const std::vector<std::uint8_t>& message,
                               std::vector<std::uint8_t>& reply) {
    const FDOSenderConfig config = getConfig();
    // A caller's config can hold any 64-bit timeout, so the limit is applied here too.
    const std::uint64_t timeout = std::min(config.timeout, kLongestTimeoutMs);
    linkwork::TcpSocketIO io(linkwork::bareHost(config.host),
                             static_cast<std::uint16_t>(config.port));
    // One deadline covers connecting, sending and receiving. With 100 ms in all, a connection that
    // takes 60 ms leaves 40 ms for the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    // Every step gets only what is left of the exchange's time.
    const auto stepTimeLeft = [&] {
        const std::int64_t left = millisecondsLeft(deadline);
        io.setTimeout(left);
        return left > 0;
    };

    // The order matters: stepTimeLeft sets the socket's timeout, which has to be in place before
    // open runs.
    if (!stepTimeLeft() || !io.open()) {
        logger_->warn("connection to {}:{} failed", config.host, config.port);
        return fail(fmt::format("connection to {}:{} failed", config.host, config.port));
    }
    logger_->debug("connection to {}:{} opened ", config.host, config.port);

    std::size_t sent = 0;
    // A write may take only part of the message, so the next one starts where it stopped. A result
    // of 0 is tried again until time runs out; a negative one ends the loop.
    while (sent < message.size() && io.isOpen() && stepTimeLeft()) {
        const std::int64_t n = io.write(message.data() + sent, message.size() - sent);
        if (n < 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // The byte count decides, whichever condition ended the loop.
    if (sent < message.size()) {
        logger_->warn("send to OFD failed");
        return fail(
            fmt::format("sending to the OFD failed after {} of {} bytes", sent, message.size()));
    }

    OfdReplyReader reader;
    // A single read may bring only part of the reply, so reading goes on until the reader has all
    // of it or too much, the connection closes or fails, or the time is up.
    while (io.isOpen() && !reader.complete() && !reader.overlong() && stepTimeLeft()) {
        const auto room = reader.room();
        const std::int64_t n = io.read(room.data(), room.size());
        if (n < 0) break;
        reader.received(static_cast<std::size_t>(n));
    }
    const std::size_t received = reader.receivedCount();
    const std::optional<std::size_t> expected = reader.expected();
    if (reader.complete()) {
        reply = reader.take();
        return 0;
    }
    // Without an expected length the header never arrived in full, so the reply cannot be judged
    // against it. The text tells silence from a header cut short.
    if (!expected) {
        logger_->debug("exchange failed");
        return fail(received == 0
                        ? fmt::format("no reply from the OFD within {} ms", timeout)
                        : fmt::format("the OFD's reply stopped after {} bytes, inside its header",
                                      received));
    }
    if (received > *expected) {
        logger_->warn("FDO sent more data, than declared in header {} > {}", received, *expected);
        logger_->debug("exchange failed");
        return fail(fmt::format("the OFD sent more than its header declares: {} > {}", received,
                                *expected));
    }
    // What remains is a reply whose header is known but whose body ended early, through a closed
    // connection, a read error or the deadline.
    logger_->warn("FDO sent less data, then declared in header {} < {}", received, *expected);
    logger_->debug("exchange failed");
    return fail(
        fmt::format("the OFD sent less than its header declares: {} < {}", received, *expected));
}

// Returns true when the thread is already at work. control_ is held throughout, so a concurrent
// stop waits until the start has finished or failed.
bool FDOSenderService::start() {
    std::lock_guard control(control_);
    if (running_ && !threadEnded_) return true;
    // A finished thread stays joinable until joined, and assigning a new std::thread over it would
    // end the process.
    if (thread_.joinable()) {
        // It ended by itself; run it anew.
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        thread_.join();
    }
    try {
        if (!device_.getDeviceProperties().isEoDSupported()) {
            logger_->error("EoD not supported by device");
            return false;
        }
    } catch (const std::exception& e) {
        // The thread asks again before its first exchange.
        logger_->error("Unable to check if EoD supported: {}", e.what());
    }
    // A failed read makes start return false, whereas the same failure inside the thread is
    // retried after a period.
    if (!getConfig().valid) {
        logger_->warn("invalid config, trying to get from device");
        try {
            setConfig(readConfigFromDevice());
        } catch (const std::exception& e) {
            logger_->error("unable to get OFD config: {}", e.what());
            return false;
        } catch (...) {
            logger_->error("unable to get OFD config");
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (period_ < kMinPeriodSeconds) {
            logger_->warn("OFD exchange period {} s, set to {} s", period_, kMinPeriodSeconds);
            period_ = kMinPeriodSeconds;
        }
        // Both flags must be set before the thread exists. Otherwise it could see running_ false
        // and leave at once, or have its end mark overwritten.
        threadEnded_ = false;
        running_ = true;
    }
    wake_.notify_all();
    thread_ = std::thread([this] { run(); });
    return true;
}

void FDOSenderService::stop() {
    std::lock_guard control(control_);
    {
        std::lock_guard lock(mutex_);
        if (!running_ && !thread_.joinable()) return;
        // Changed under the mutex so that waitPeriod cannot test the flag, miss the notification
        // and then sleep for the whole period.
        running_ = false;
    }
    wake_.notify_all();
    // Joined without mutex_, which the thread needs to finish its wait or its exchange. A round in
    // progress is completed first, so this can block for that long.
    if (thread_.joinable()) thread_.join();
}

bool FDOSenderService::waitPeriod() {
    std::unique_lock lock(mutex_);
    const auto period = std::chrono::seconds(std::max(period_, kMinPeriodSeconds));
    // The predicate ignores spurious wakes, so the wait ends early only when running_ has been
    // cleared.
    wake_.wait_for(lock, period, [this] { return !running_; });
    return running_;
}

// The outer loop prepares support check and settings; the inner one then exchanges once per period
// until stopped.
void FDOSenderService::run() {
    // The destructor sets the mark on every way out of run, which is how start recognises a thread
    // that quit by itself.
    struct EndMark {
        std::atomic<bool>& ended;
        ~EndMark() { ended = true; }
    } mark{threadEnded_};
    try {
        while (running_) {
            bool supported = true;
            try {
                supported = device_.getDeviceProperties().isEoDSupported();
            } catch (const std::exception& e) {
                logger_->error("Unable to check if EoD supported: {}", e.what());
                // `supported` is still true after a failed check, so the thread goes on to the
                // settings after one period; only a definite no ends it. If stopped meanwhile,
                // `continue` leads to the loop condition, which ends the thread.
                if (!waitPeriod()) continue;
            }
            if (!supported) {
                logger_->error("EoD not supported by device");
                return;
            }
            if (!getConfig().valid) {
                try {
                    setConfig(readConfigFromDevice());
                } catch (const std::exception& e) {
                    logger_->error("{}", e.what());
                    // Waiting before the retry keeps a device that cannot give its settings from
                    // being asked in a tight loop.
                    waitPeriod();
                    continue;
                }
            }
            const FDOSenderConfig config = getConfig();
            logger_->info("OFD server {}:{}", config.host, config.port);
            while (running_) {
                try {
                    // The returned code is not used: a failed round is recorded by fail, and the
                    // message is tried again after the next wait.
                    exchangeOnce();
                } catch (const std::exception& e) {
                    logger_->error("unable to exchange: {}", e.what());
                } catch (...) {
                    logger_->error("unable to exchange: unknown error");
                }
                if (!waitPeriod()) {
                    logger_->info("stopping");
                    return;
                }
            }
        }
    } catch (...) {
        // Nothing may leave the thread; what is left of its work is given up.
        logger_->error("OFD exchange thread ended by an unexpected error");
    }
}

}  // namespace vestra
