#include "tests/sim/link_server.hpp"

#include <algorithm>
#include <thread>

#include "tests/sim/link_session.hpp"

namespace sim {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

// Sleeps in short slices so that a stop request is never kept waiting; false when stopped.
bool pause(std::chrono::milliseconds total, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!stop) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, kPoll));
    }
    return false;
}

// Puts one reply piece on the wire; false when the link is gone or serving must end.
bool emit(const Emit& e, LinkPort& port, const std::atomic<bool>& stop) {
    if (e.delay.count() > 0 && !pause(e.delay, stop)) return false;
    if (!e.split) {
        if (!e.bytes.empty() && !port.write(e.bytes.data(), e.bytes.size())) return false;
        return true;
    }
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
        if (i > 0 && !pause(e.splitDelay, stop)) return false;
        if (!port.write(&e.bytes[i], 1)) return false;
    }
    return true;
}

// Joins each piece that goes out at once, whole, right after the one before into that one.
std::vector<Emit> joinUnpaused(std::vector<Emit> pieces) {
    std::vector<Emit> joined;
    for (Emit& e : pieces) {
        if (!joined.empty()) {
            Emit& last = joined.back();
            if (!last.split && !last.dropAfter && !e.split && e.delay.count() == 0) {
                last.bytes.insert(last.bytes.end(), e.bytes.begin(), e.bytes.end());
                last.dropAfter = e.dropAfter;
                continue;
            }
        }
        joined.push_back(std::move(e));
    }
    return joined;
}

}  // namespace

void serveLink(DeviceSimulator& simulator, Protocol protocol, LinkPort& port,
               const std::atomic<bool>& stop, bool oneWrite) {
    auto session = makeSession(simulator, protocol);
    std::uint8_t buffer[4096];
    while (!stop) {
        const int n = port.read(buffer, sizeof buffer, kPoll);
        if (n < 0) return;
        if (n == 0) {
            session->onIdle();
            continue;
        }
        std::vector<Emit> reply = session->onBytes(std::span(buffer, static_cast<std::size_t>(n)));
        if (oneWrite) reply = joinUnpaused(std::move(reply));
        for (const Emit& e : reply) {
            if (!emit(e, port, stop)) return;
            if (e.dropAfter) {
                if (port.drop()) return;
                session = makeSession(simulator, protocol);
                break;
            }
        }
    }
}

}  // namespace sim
