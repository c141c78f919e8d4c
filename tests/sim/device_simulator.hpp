#pragma once

// The device simulator: a fiscal printer's side of both framing protocols, answering from a
// DeviceState, with faults injected by configuration and every request recorded.
//
//   sim::DeviceSimulator device;
//   sim::TcpFrontEnd tcp(device, sim::Protocol::V1);   // listens on 127.0.0.1:tcp.port()
//   device.updateFaults([](sim::Faults& f) { f.busy = 1; });
//   ... run the driver against tcp.uri() ...
//   auto sent = device.requests();
//
// All members are thread-safe; front ends run on their own threads and stop in their
// destructors. Destroy the front ends before the simulator they serve.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "tests/sim/command_table.hpp"
#include "tests/sim/device_state.hpp"
#include "tests/sim/faults.hpp"
#include "tests/sim/memory_link.hpp"
#include "tests/sim/pty_front_end.hpp"
#include "tests/sim/sim_types.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace sim {

class DeviceSimulator {
  public:
    DeviceSimulator();
    explicit DeviceSimulator(DeviceState initial);
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    DeviceState state() const;
    void updateState(const std::function<void(DeviceState&)>& change);

    Faults faults() const;
    void setFaults(const Faults& faults);
    void updateFaults(const std::function<void(Faults&)>& change);

    // Answers every request with this key with the given result and fields, or with exactly the
    // given answer bytes (echoed code included), without running the command. Until cleared.
    void overrideAnswer(std::uint16_t key, Answer answer);
    void overrideRawAnswer(std::uint16_t key, std::vector<std::uint8_t> answerBytes);
    void clearOverrides();

    // Adds or replaces a command.
    void setCommand(std::uint16_t key, CommandEntry entry);

    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    // Waits until at least `count` requests were recorded; false when the timeout passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // --- for front ends and link sessions ---

    // The faults that apply to the next unit of this kind; counts down one-shot faults.
    ActiveFaults takeFaults(Unit unit);

    struct Executed {
        std::vector<std::uint8_t> answer;  // echoed code, result, fields; empty: no answer
        bool plainTransfer = false;        // the switch after this command
    };
    // Records and runs one request given as its command bytes (code and data).
    Executed execute(Protocol protocol, std::span<const std::uint8_t> command,
                     const ActiveFaults& faults);
    // Records a request that the device ignores.
    void recordOnly(Protocol protocol, std::span<const std::uint8_t> command);
    // A new connection: the plain transfer switch starts off.
    void onConnectionOpened();

  private:
    using Override = std::variant<Answer, std::vector<std::uint8_t>>;

    RecordedRequest& record(Protocol protocol, std::span<const std::uint8_t> command);

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    DeviceState state_;
    Faults faults_;
    CommandTable table_;
    std::map<std::uint16_t, Override> overrides_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace sim
