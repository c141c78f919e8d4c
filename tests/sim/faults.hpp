#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace sim {

// Faults the simulated device injects. Each counter is the number of coming units it applies to
// (0 off, kAlways permanent); a unit is a request frame, an ENQ or a synchronisation packet,
// and a counter only counts down on units it can apply to:
//   silence      every unit: nothing at all is answered (not even ACK)
//   split        every unit: the reply goes out one byte per write, splitDelay apart
//   slow         every unit: the reply waits slowDelay (V1 requests: between ACK and answer)
//   garbage      every unit: garbageBytes go out before the reply
//   badChecksum  frames: the answer's LRC or CRC is wrong on the wire
//   drop         frames: the connection drops after half the answer (a pty link only stops)
//   nak          V1 requests: NAK instead of ACK and answer, the command is not run
//   busy         requests: result busyResult, the command is not run
//   stale        V1 ENQ: ACK and an old answer instead of NAK;
//                V2 requests: an old answer with an old packet id goes out first
struct Faults {
    static constexpr int kAlways = -1;

    int silence = 0;
    int split = 0;
    int slow = 0;
    int garbage = 0;
    int badChecksum = 0;
    int drop = 0;
    int nak = 0;
    int busy = 0;
    int stale = 0;

    std::chrono::milliseconds splitDelay{1};
    std::chrono::milliseconds slowDelay{200};
    // Never a control byte of either protocol, so the garbage cannot pass for one.
    std::vector<std::uint8_t> garbageBytes{0x00, 0x41, 0x7E, 0xA5};
    std::uint8_t busyResult = 0x50;
};

// The faults that apply to one unit, taken from Faults by DeviceSimulator::takeFaults.
struct ActiveFaults {
    bool silence = false;
    bool split = false;
    bool slow = false;
    bool garbage = false;
    bool badChecksum = false;
    bool drop = false;
    bool nak = false;
    bool busy = false;
    bool stale = false;

    std::chrono::milliseconds splitDelay{1};
    std::chrono::milliseconds slowDelay{0};
    std::vector<std::uint8_t> garbageBytes;
    std::uint8_t busyResult = 0x50;
};

// What a unit is, for deciding which faults it consumes.
enum class Unit { V1Request, V1Enq, V2Request, V2Sync };

}  // namespace sim
