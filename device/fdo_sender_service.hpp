#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/fdo_sender_config.hpp"
#include "protocol/command_result.hpp"

namespace spdlog {
class logger;
}

namespace vestra {

class KorvelFiscalPrinter;

// Carries the fiscal storage's outgoing message to the OFD server over TCP and writes the
// server's reply back into the storage: once on request (exchangeOnce), or on a background
// thread that exchanges, then waits its period or until stopped.
//
// The storage's buffer commands run under a ScopedPasswordLock with the configuration's
// password; the TCP traffic runs outside that lock. One exchange is bounded by the
// configuration's timeout, counted from the moment the connection is opened.
//
// setConfig and setPeriod are for a stopped service: the thread reads both without a lock.
class FDOSenderService {
  public:
    // Shortest wait between two exchanges of the background thread; a shorter period is
    // raised to it with a warning, so the thread can never spin.
    static constexpr std::uint64_t kMinPeriodSeconds = 1;

    // Starts nothing.
    FDOSenderService(KorvelFiscalPrinter& device, FDOSenderConfig config,
                     std::uint64_t periodSeconds);
    // Stops and joins the thread.
    ~FDOSenderService();

    FDOSenderService(const FDOSenderService&) = delete;
    FDOSenderService& operator=(const FDOSenderService&) = delete;

    // Starts the background thread. True when it runs (or already ran); false when the service
    // cannot run: the device says it has no exchange support, or the configuration is not
    // valid and cannot be read from the device. A thread that ended by itself is started anew.
    bool start();
    // Clears the running flag, wakes the thread and joins it; nothing when not running. Not to
    // be called while holding the device's protocol lock: the thread may be waiting for it.
    void stop();
    // A thread runs: started, not stopped, and not ended by itself.
    bool isRunning() const { return running_ && !threadEnded_; }

    void setConfig(const FDOSenderConfig& config);
    FDOSenderConfig getConfig() const;
    void setPeriod(std::uint64_t seconds);

    // The OFD host, port and timeout from the device's OFD table, and the device object's
    // system administrator password. OutOfRangeException (-9) for a port outside 1..65535 or a
    // host that is neither a host name nor an address; table errors pass through.
    FDOSenderConfig readConfigFromDevice();

    // 0: nothing to send, or the message went out and the reply was stored; -1: the exchange
    // with the OFD failed; otherwise the result of the storage command that refused to give
    // the message or to take the reply (the device's code, or the driver's when that command
    // got no answer).
    int exchangeOnce();
    // Why the last exchangeOnce failed; empty after one that did not.
    std::string lastFailure() const;
    // The last exchangeOnce's result and who made it: {0, device} after one that did not fail,
    // {-1, driver} after a failure on the OFD's side.
    CommandResult lastResult() const;

    // The storage's outgoing message; empty when there is none, and (after an error line) when
    // the storage refuses it.
    std::vector<std::uint8_t> getData();
    // Writes the reply into the storage; false (after an error line) when it refuses.
    bool putData(const std::vector<std::uint8_t>& reply);

  private:
    // The storage's outgoing message into `data`; otherwise (after an error line) the result of
    // the command that refused it.
    CommandResult fetchData(std::vector<std::uint8_t>& data);
    // Writes the reply into the storage; otherwise (after an error line) the result of the
    // command that refused it.
    CommandResult storeReply(const std::vector<std::uint8_t>& reply);
    void run();
    // Waits one period or until stopped; false when stopped.
    bool waitPeriod();
    // Notes why the exchange failed and answers the failure's code.
    int fail(std::string reason, CommandResult result = {-1, ResultMaker::driver});
    // Sends `message` and collects the reply; -1 after setting the failure.
    int transfer(const std::vector<std::uint8_t>& message, std::vector<std::uint8_t>& reply);

    KorvelFiscalPrinter& device_;
    std::atomic<bool> running_{false};
    // Set by the thread as it ends; a thread that ended by itself is joined by start or stop.
    std::atomic<bool> threadEnded_{false};
    std::thread thread_;
    FDOSenderConfig config_;
    std::uint64_t period_;
    std::shared_ptr<spdlog::logger> logger_;
    // Serialises start and stop, which may talk to the device; never held by the thread.
    std::mutex control_;
    // Guards the waits of the thread, the running flag's changes, the period and the
    // configuration; never held while talking to the device or the OFD.
    std::condition_variable wake_;
    mutable std::mutex mutex_;
    std::string lastFailure_;
    CommandResult lastResult_{0, ResultMaker::device};
};

}  // namespace vestra
