// Marking commands of the simulated fiscal storage: code checks, codes bound to items and
// accepted or declined, the marking check state, notifications read out in blocks, and the
// FS's free memory, random sequence and authorisation.
#include <algorithm>
#include <cstddef>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// Result codes of the FS.
constexpr std::uint8_t kNoData = 0x08;
constexpr std::uint8_t kBadValue = 0x09;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// Starts at the highest byte, so each shift makes room for the next lower one: FF 00 00 00 gives
// 255. Four bytes fill the result; a wider field would lose its top bytes.
std::uint32_t le(std::span<const std::uint8_t> data, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | data[at + i];
    return v;
}

// FF 61: item status, check mode, code length, TLV length, the code, the TLV data.
Answer checkItem(const CommandRequest& r, DeviceState& s) {
    const std::size_t codeLength = r.data[2];
    const std::size_t tlvLength = r.data[3];
    // Both lengths are checked against the real size before `subspan`, whose range must lie within
    // the data: a 31-byte code with 5 TLV bytes needs 4 + 31 + 5 = 40. An empty code is refused,
    // because an empty `checkedCode` stands for no code checked.
    if (r.data.size() != 4 + codeLength + tlvLength || codeLength == 0) return fail(kBadValue);
    MarkingState& m = s.marking;
    m.checkedItemStatus = r.data[0];
    m.checkedMode = r.data[1];
    const auto code = r.data.subspan(4, codeLength);
    const auto tlv = r.data.subspan(4 + codeLength, tlvLength);
    m.checkedCode.assign(code.begin(), code.end());
    m.checkedTlv.assign(tlv.begin(), tlv.end());
    // Stays 2 until `acceptOrDecline` puts it back to 1; `checkState` reports it.
    m.checkState = 2;
    return AnswerWriter().bytes(m.checkResult).ok();
}

Answer freeMemory(const CommandRequest&, DeviceState& s) {
    return AnswerWriter().le(s.marking.firstResource, 4).le(s.marking.secondResource, 4).ok();
}

Answer randomSequence(const CommandRequest&, DeviceState& s) {
    return AnswerWriter().bytes(s.marking.randomSequence).ok();
}

Answer authorize(const CommandRequest& r, DeviceState& s) {
    std::array<std::uint8_t, 16> data{};
    // Copies 16 bytes whatever the request holds, so a shorter one must be stopped earlier; the 16
    // in the table entry is there for this.
    std::copy_n(r.data.begin(), data.size(), data.begin());
    MarkingState& m = s.marking;
    // With no expected data set, any data is accepted. A mismatch also withdraws an authorisation
    // given earlier.
    m.authorized = !m.expectedAuth || *m.expectedAuth == data;
    return m.authorized ? AnswerWriter().ok() : fail(kBadValue);
}

// FF 67: code length, the code, and optionally the 4-byte sign 255. The check result follows
// the marking type when the code is the one checked last.
Answer assignMark(const CommandRequest& r, DeviceState& s) {
    const std::size_t length = r.data[0];
    const std::size_t rest = r.data.size() - 1;
    // After a 20-byte code length there must be 20 bytes, or 24 with the sign; no other size is
    // taken.
    if (rest != length && rest != length + 4) return fail(kBadValue);
    const bool osu = rest == length + 4;
    if (osu && le(r.data, 1 + length, 4) != 255) return fail(kBadValue);
    MarkingState& m = s.marking;
    const auto code = r.data.subspan(1, length);
    m.assignedCode.assign(code.begin(), code.end());
    m.assignedOsuSign = osu;
    AnswerWriter w;
    w.u8(static_cast<std::uint8_t>(m.markingType >> 8))
        .u8(static_cast<std::uint8_t>(m.markingType))
        .u8(m.markingTypeEx);
    // A zero-length code would equal an empty `checkedCode`, so emptiness is tested first. The
    // four-iterator `std::equal` compares lengths too, so a mere prefix of the checked code does
    // not match.
    if (!m.checkedCode.empty() &&
        std::equal(code.begin(), code.end(), m.checkedCode.begin(), m.checkedCode.end())) {
        w.bytes(m.checkResult);
    }
    return w.ok();
}

Answer exchangeState(const CommandRequest&, DeviceState& s) {
    const MarkingState& m = s.marking;
    // 0 means no reading, 1 blocks still to give, 2 all given but not yet confirmed. `front()`
    // relies on the queue being filled while `reading` is set: `beginLoading` sets it only then,
    // and `confirmRead` clears it when it pops.
    const std::uint8_t state =
        !m.reading ? 0 : (m.readOffset < m.notifications.front().bytes.size() ? 1 : 2);
    AnswerWriter w;
    w.u8(state).le(m.notifications.size(), 2);
    if (m.notifications.empty()) {
        w.le(0, 4).bytes(std::array<std::uint8_t, 5>{});
    } else {
        w.le(m.notifications.front().number, 4).bytes(m.notifications.front().dateTime);
    }
    return w.u8(m.fillPercent).ok();
}

// FF 69: 1 accepts the code checked last, 0 declines it, 2 clears the buffer.
Answer acceptOrDecline(const CommandRequest& r, DeviceState& s) {
    MarkingState& m = s.marking;
    // The failing branches return before the reset below, so a refused request leaves the checked
    // code and the check state alone.
    switch (r.data[0]) {
        case 0:
            ++m.declinedCount;
            break;
        case 1:
            if (m.checkedCode.empty()) return fail(kBadValue);
            m.acceptedCodes.push_back(m.checkedCode);
            break;
        case 2:
            m.acceptedCodes.clear();
            break;
        default:
            return fail(kBadValue);
    }
    // Accepting the same check twice therefore fails, and `assignMark` stops adding the check
    // result until the code is checked again. Action 2 drops the pending check as well.
    m.checkedCode.clear();
    m.checkState = 1;
    return AnswerWriter().u8(m.acceptAnswer).ok();
}

Answer checkState(const CommandRequest&, DeviceState& s) {
    const MarkingState& m = s.marking;
    return AnswerWriter()
        .u8(m.checkState)
        .u8(m.notificationState)
        .u8(m.commandFlags)
        .u8(static_cast<std::uint8_t>(m.acceptedCodes.size()))
        .u8(static_cast<std::uint8_t>(m.acceptedCodes.size()))
        .u8(m.storageLevel)
        .le(m.notifications.size(), 2)
        .ok();
}

Answer beginLoading(const CommandRequest&, DeviceState& s) {
    MarkingState& m = s.marking;
    if (m.notifications.empty()) return fail(kNoData);
    // Beginning again during a read rewinds to the first block of the same notification, since
    // only `confirmRead` takes it off the queue.
    m.reading = true;
    m.readOffset = 0;
    const MarkingNotification& n = m.notifications.front();
    return AnswerWriter().le(m.notifications.size(), 2).le(n.number, 4).le(n.bytes.size(), 2).ok();
}

// The next block of the notification being read; past its end, "no data".
Answer readBlock(const CommandRequest&, DeviceState& s) {
    MarkingState& m = s.marking;
    if (!m.reading) return fail(kNoData);
    const MarkingNotification& n = m.notifications.front();
    if (m.readOffset >= n.bytes.size()) return fail(kNoData);
    const std::size_t size = std::min(m.notificationBlock, n.bytes.size() - m.readOffset);
    Answer a = AnswerWriter()
                   .le(n.number, 4)
                   .le(n.bytes.size(), 2)
                   .le(m.readOffset, 2)
                   .le(size, 2)
                   .bytes(std::span(n.bytes).subspan(m.readOffset, size))
                   .ok();
    // Advanced after the answer is built, because the answer carries the offset its block starts
    // at. For 50 bytes in blocks of 32 the answers are offset 0 with 32 bytes, offset 32 with 18,
    // then "no data".
    m.readOffset += size;
    return a;
}

// Only a notification read whole, with its own number and checksum, leaves the queue.
Answer confirmRead(const CommandRequest& r, DeviceState& s) {
    MarkingState& m = s.marking;
    if (!m.reading || m.readOffset < m.notifications.front().bytes.size()) return fail(kNoData);
    const MarkingNotification& n = m.notifications.front();
    // A mismatch keeps the queue and the offset, so the confirmation can be sent again with the
    // right values. `n` refers to the front element and must not be used after `pop_front`.
    if (le(r.data, 0, 4) != n.number || le(r.data, 4, 2) != n.checksum) return fail(kBadValue);
    m.notifications.pop_front();
    m.reading = false;
    m.readOffset = 0;
    return AnswerWriter().ok();
}

}  // namespace

void registerMarkingCommands(CommandTable& t) {
    t.add(0xFF61, {true, 4, checkItem});
    t.add(0xFF63, {true, 0, freeMemory});
    t.add(0xFF65, {true, 0, randomSequence});
    t.add(0xFF66, {true, 16, authorize});
    t.add(0xFF67, {true, 1, assignMark});
    t.add(0xFF68, {true, 0, exchangeState});
    t.add(0xFF69, {true, 1, acceptOrDecline});
    t.add(0xFF70, {true, 0, checkState});
    t.add(0xFF71, {true, 0, beginLoading});
    t.add(0xFF72, {true, 0, readBlock});
    t.add(0xFF73, {true, 6, confirmRead});
}

}  // namespace sim
