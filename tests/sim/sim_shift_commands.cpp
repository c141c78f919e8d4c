// Shift, report and fiscal-memory commands of the simulated device.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// The session handlers store these in `s.mode`. The status answers may replace the low four bits
// for a passing activity, without changing the stored mode.
constexpr std::uint8_t kSessionOpen = 2;
constexpr std::uint8_t kSessionClosed = 4;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

Answer operatorAnswer(const CommandRequest& r) { return AnswerWriter().u8(r.operatorNumber).ok(); }

// Walks from the last byte down, so the first ends up lowest: 0x10 0x27 gives 0x2710, or 10000.
// The caller must make sure that `from + width` stays within the data.
std::uint64_t le(std::span<const std::uint8_t> data, std::size_t from, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | data[from + i];
    return v;
}

DeviceDate dateAt(std::span<const std::uint8_t> data, std::size_t from) {
    return DeviceDate{data[from], data[from + 1], data[from + 2]};
}

// Year decides first, then month, then day. Equal dates are not before each other, which lets a
// range of a single day through.
bool before(const DeviceDate& a, const DeviceDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

// Opening changes the mode only. The session number moves on when the session closes, so until
// then it still names the previous one.
Answer openSession(const CommandRequest& r, DeviceState& s) {
    if (s.mode == kSessionOpen) return fail(result::badParameters);
    s.mode = kSessionOpen;
    return operatorAnswer(r);
}

// Reports that only print.
Answer report(const CommandRequest& r, DeviceState& s) {
    s.printedReports.push_back(static_cast<std::uint8_t>(r.key));
    return operatorAnswer(r);
}

// Shared by both closing reports. If the counter stood at 7, the session closed here becomes
// number 8 and the last one in fiscal memory.
void closeSession(DeviceState& s) {
    s.mode = kSessionClosed;
    ++s.sessionNumber;
    // Zero means that no session has been recorded yet. The first number and date are set once,
    // and later closings move only the last ones.
    if (s.fmFirstSession == 0) {
        s.fmFirstSession = s.sessionNumber;
        s.fmFirstSessionDate = s.date;
    }
    s.fmLastSession = s.sessionNumber;
    s.fmLastSessionDate = s.date;
}

Answer reportWithCleaning(const CommandRequest& r, DeviceState& s) {
    closeSession(s);
    return report(r, s);
}

// Closes the session as reportWithCleaning does, but only counts the report; reportsFromBuffer
// prints it later.
Answer reportIntoBuffer(const CommandRequest& r, DeviceState& s) {
    closeSession(s);
    ++s.zReportsInBuffer;
    return operatorAnswer(r);
}

Answer reportsFromBuffer(const CommandRequest& r, DeviceState& s) {
    // Adds one 0x41 per waiting report, the same key reportWithCleaning leaves, so three buffered
    // reports appear as three printed ones. The counter is cleared afterwards, or the next call
    // would print them again. An empty buffer succeeds and adds nothing.
    s.printedReports.insert(s.printedReports.end(), s.zReportsInBuffer, 0x41);
    s.zReportsInBuffer = 0;
    return operatorAnswer(r);
}

Answer setSerialNumber(const CommandRequest& r, DeviceState& s) {
    std::string text(r.data.begin(), r.data.begin() + 8);
    // Drops trailing zero bytes only. When all eight are zero the search returns npos, and adding
    // one wraps it to 0, so the whole text is erased.
    text.erase(text.find_last_not_of('\0') + 1);
    s.serialNumberText = text;
    return AnswerWriter().ok();
}

Answer initFm(const CommandRequest&, DeviceState& s) {
    s.fmInitialized = true;
    return AnswerWriter().ok();
}

Answer fmRecordsSum(const CommandRequest& r, DeviceState& s) {
    const std::uint8_t type = r.data[0];
    if (type >= s.fmSums.size()) return fail(result::badParameters);
    const auto& sums = s.fmSums[type];
    return AnswerWriter()
        .u8(r.operatorNumber)
        .le(sums[0], 8)
        .le(sums[1], 6)
        .le(sums[2], 6)
        .le(sums[3], 6)
        .ok();
}

Answer lastFmRecordDate(const CommandRequest& r, DeviceState& s) {
    return AnswerWriter().u8(r.operatorNumber).u8(s.lastFmRecordType).date(s.lastFmRecordDate).ok();
}

Answer rangeAnswer(const DeviceDate& firstDate, const DeviceDate& lastDate,
                   std::uint16_t firstSession, std::uint16_t lastSession) {
    return AnswerWriter()
        .date(firstDate)
        .date(lastDate)
        .le(firstSession, 2)
        .le(lastSession, 2)
        .ok();
}

Answer rangeDatesAndSessions(const CommandRequest&, DeviceState& s) {
    return rangeAnswer(s.fmFirstSessionDate, s.fmLastSessionDate, s.fmFirstSession,
                       s.fmLastSession);
}

Answer fiscalization(const CommandRequest& r, DeviceState& s) {
    // Checked before anything is stored, so a refusal leaves no record and the counter cannot wrap
    // below zero.
    if (s.freeRegistrations == 0) return fail(result::badParameters);
    // Three fields of 4, 5 and 6 bytes fill the 15 bytes registered for this command. Session
    // number and date are copied from the present state, so later changes do not alter the record.
    FiscalizationRecord record{static_cast<std::uint32_t>(le(r.data, 0, 4)), le(r.data, 4, 5),
                               le(r.data, 9, 6), s.sessionNumber, s.date};
    s.fiscalizations.push_back(record);
    // Both counters move before the answer is built: with 0 registrations and 5 free, the host is
    // told 1 and 4.
    ++s.registrationNumber;
    --s.freeRegistrations;
    s.inn = record.inn;
    return AnswerWriter()
        .u8(s.registrationNumber)
        .u8(s.freeRegistrations)
        .le(s.sessionNumber, 2)
        .date(s.date)
        .ok();
}

// The report covers the closed sessions the fiscal memory holds between the two days; this
// simulator keeps no dates per session and answers the whole range when the days hold it.
Answer reportOnDateRange(const CommandRequest& r, DeviceState& s) {
    const DeviceDate first = dateAt(r.data, 1);
    const DeviceDate last = dateAt(r.data, 4);
    if (before(last, first) || s.fmFirstSession == 0) return fail(result::badParameters);
    s.printedReports.push_back(0x66);
    return rangeAnswer(s.fmFirstSessionDate, s.fmLastSessionDate, s.fmFirstSession,
                       s.fmLastSession);
}

Answer reportOnSessionRange(const CommandRequest& r, DeviceState& s) {
    const auto first = static_cast<std::uint16_t>(le(r.data, 1, 2));
    const auto last = static_cast<std::uint16_t>(le(r.data, 3, 2));
    // Both ends must lie within the stored sessions. With 3 to 9 stored, 4 to 4 passes and 2 to 5
    // is refused.
    if (last < first || first < s.fmFirstSession || last > s.fmLastSession) {
        return fail(result::badParameters);
    }
    s.printedReports.push_back(0x67);
    // The sessions are those requested, but the dates are those of the whole fiscal memory.
    return rangeAnswer(s.fmFirstSessionDate, s.fmLastSessionDate, first, last);
}

Answer interruptFullReport(const CommandRequest&, DeviceState& s) {
    ++s.fullReportsInterrupted;
    return AnswerWriter().ok();
}

}  // namespace

void registerShiftCommands(CommandTable& t) {
    t.add(0xE0, {true, 0, openSession});
    // These codes share one handler; the key it records tells the reports apart.
    for (std::uint16_t code : {0x40, 0x42, 0x43, 0x44, 0x2C}) t.add(code, {true, 0, report});
    t.add(0x41, {true, 0, reportWithCleaning});
    t.add(0xC6, {true, 0, reportIntoBuffer});
    t.add(0xC7, {true, 0, reportsFromBuffer});
    t.add(0x60, {true, 8, setSerialNumber});
    t.add(0x61, {false, 0, initFm});
    t.add(0x62, {true, 1, fmRecordsSum});
    t.add(0x63, {true, 0, lastFmRecordDate});
    t.add(0x64, {true, 0, rangeDatesAndSessions});
    t.add(0x65, {true, 15, fiscalization});
    t.add(0x66, {true, 7, reportOnDateRange});
    t.add(0x67, {true, 5, reportOnSessionRange});
    t.add(0x68, {true, 0, interruptFullReport});
}

}  // namespace sim
