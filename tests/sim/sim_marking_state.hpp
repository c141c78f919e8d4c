#pragma once

// What the simulated fiscal storage answers marking and online payment commands from: the
// result of a code check, the notifications waiting to be read, the last online payment and
// the tokens it hands out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A notification about sold marked goods, read out in blocks (FF 71 to FF 73).
struct MarkingNotification {
    std::uint32_t number = 0;
    std::array<std::uint8_t, 5> dateTime{25, 2, 1, 12, 30};  // year minus 2000, ..., minute
    std::vector<std::uint8_t> bytes;
    std::uint16_t checksum = 0;  // what FF 73 must confirm
};

struct MarkingState {
    // The check result FF 61 answers, from `localResult` on: the first three fixed bytes, then
    // the server field count and the server fields as they stand. FF 67 adds it after the
    // marking type when the code assigned was the one checked last.
    std::vector<std::uint8_t> checkResult{0x0F, 0x00, 0x05, 0x00};
    // What FF 61 and FF 67 received.
    std::vector<std::uint8_t> checkedCode;
    std::vector<std::uint8_t> checkedTlv;
    std::uint8_t checkedItemStatus = 0;
    std::uint8_t checkedMode = 0;
    std::string assignedCode;  // cp1251 bytes
    bool assignedOsuSign = false;
    // FF 67's marking type as the device sends it, most significant byte first.
    std::uint16_t markingType = 0x0005;
    std::uint8_t markingTypeEx = 0;

    // FF 69: codes accepted and declined so far; action 2 clears the buffer.
    std::vector<std::vector<std::uint8_t>> acceptedCodes;
    std::uint32_t declinedCount = 0;
    std::uint8_t acceptAnswer = 0;

    // FF 70.
    std::uint8_t checkState = 1;
    std::uint8_t notificationState = 0;
    std::uint8_t commandFlags = 0x01;
    std::uint8_t storageLevel = 0;

    // FF 63 and FF 65.
    std::uint32_t firstResource = 100000;
    std::uint32_t secondResource = 2000;
    std::array<std::uint8_t, 16> randomSequence{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
    // FF 66: the data the FS accepts (absent: any) and whether the driver is authorised.
    std::optional<std::array<std::uint8_t, 16>> expectedAuth;
    bool authorized = false;

    // Notifications waiting (FF 68, FF 71); the one being read and how far.
    std::deque<MarkingNotification> notifications;
    std::uint8_t fillPercent = 3;
    std::size_t notificationBlock = 32;  // the largest block FF 72 gives
    bool reading = false;
    std::size_t readOffset = 0;
};

struct OnlinePaymentState {
    // The last payment started (FF 50) as its state answer gives it (FF 51).
    std::uint8_t agent = 0;
    std::uint8_t transactionType = 0;
    std::uint8_t inputType = 0;
    std::uint64_t sum = 0;  // 40 bits
    std::uint8_t state = 0;
    std::string id;        // cp1251 bytes
    bool started = false;  // FF 51 and FF 52 answer "no data" before the first payment
    // Properties of the last payment (FF 52) by number.
    std::map<std::uint8_t, std::string> properties;
    // FF 53 hands out these in turn; each is 10 bytes on the wire, zero-padded.
    std::vector<std::string> tokens{"TK00000001", "TK00000002"};
    std::size_t nextToken = 0;
};

}  // namespace sim
