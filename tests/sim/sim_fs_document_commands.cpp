// Fiscal storage document commands of the simulated device. Each begin step opens its
// document in the FS; its build step is refused unless that document is open, and forms the
// document with the next fiscal document number.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// Result codes of the FS.
constexpr std::uint8_t kBadState = 0x02;
// Answered by the lookups below when the requested number is not stored.
constexpr std::uint8_t kNoData = 0x08;

// Documents a begin step opens, as the status's current document code.
constexpr std::uint8_t kRegistration = 1;
constexpr std::uint8_t kOpenSession = 2;
constexpr std::uint8_t kCloseSession = 5;
constexpr std::uint8_t kCloseFiscalMode = 6;
constexpr std::uint8_t kCalculationReport = 21;
constexpr std::uint8_t kCorrection = 31;

// A refusal carries only its result code, with no data.
Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// Reads a little-endian number from the highest byte down: 2C 01 00 00 gives 300. There is no
// bounds check, so `data` must hold at least `at + width` bytes.
std::uint64_t le(std::span<const std::uint8_t> data, std::size_t at, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | data[at + i];
    return v;
}

// Makes a handler bound to one document code. A current document of 0 means none is open; any open
// document, even the same one, makes the step fail.
CommandHandler begin(std::uint8_t document) {
    return [document](const CommandRequest&, DeviceState& s) {
        if (s.fs.currentDocument != 0) return fail(kBadState);
        s.fs.currentDocument = document;
        return AnswerWriter().ok();
    };
}

// Closes the open document `document` as the next fiscal document; false when it is not open.
bool form(FsState& fs, std::uint8_t document) {
    if (fs.currentDocument != document) return false;
    fs.currentDocument = 0;
    ++fs.lastDocumentNumber;
    return true;
}

// Derived from the document number alone, so tests can predict it: document 5 gives 0x50000005.
// Call it after form(), which advances the number.
std::uint32_t fiscalMark(const FsState& fs) { return 0x50000000u + fs.lastDocumentNumber; }

Answer startReport(const CommandRequest& r, DeviceState& s) {
    s.fs.lastReportType = r.data[0];
    // Builds the common begin handler and calls it at once, so this step keeps the same rule of
    // one open document.
    return begin(kRegistration)(r, s);
}

// Serves both report commands, whose data differ by one trailing byte. The layout is 12 bytes of
// `inn`, 20 of `rnm`, then the tax code, the work mode and, if present, the reason code.
Answer registrationReport(const CommandRequest& r, DeviceState& s) {
    if (!form(s.fs, kRegistration)) return fail(kBadState);
    FsReportRequest& report = s.fs.lastReport;
    report.inn.assign(r.data.begin(), r.data.begin() + 12);
    report.rnm.assign(r.data.begin() + 12, r.data.begin() + 32);
    report.taxCode = r.data[32];
    report.workMode = r.data[33];
    // The shorter form has no reason code, which is stored as 0 so that a value from an earlier
    // report does not linger.
    report.reasonCode = r.data.size() > 34 ? r.data[34] : 0;
    return AnswerWriter().le(s.fs.lastDocumentNumber, 4).le(fiscalMark(s.fs), 4).ok();
}

Answer resetState(const CommandRequest& r, DeviceState& s) {
    s.fs.lastResetRequest = r.data[0];
    // Drops an open document without forming it, so the document number does not advance. Unlike a
    // cancel, this succeeds when nothing is open.
    s.fs.currentDocument = 0;
    return AnswerWriter().ok();
}

// Nothing is formed here, so the number stays free for the next document.
Answer cancelDocument(const CommandRequest&, DeviceState& s) {
    if (s.fs.currentDocument == 0) return fail(kBadState);
    s.fs.currentDocument = 0;
    return AnswerWriter().ok();
}

Answer correctionReceipt(const CommandRequest& r, DeviceState& s) {
    if (!form(s.fs, kCorrection)) return fail(kBadState);
    // Two commands with different data layouts share this handler, so the data is kept raw for the
    // test to inspect.
    s.fs.lastCorrection.assign(r.data.begin(), r.data.end());
    // The receipt number advances beside the document number, and only once form() has succeeded.
    ++s.fs.receiptNumber;
    return AnswerWriter()
        .le(s.fs.receiptNumber, 2)
        .le(s.fs.lastDocumentNumber, 4)
        .le(fiscalMark(s.fs), 4)
        .ok();
}

Answer calculationReport(const CommandRequest&, DeviceState& s) {
    if (!form(s.fs, kCalculationReport)) return fail(kBadState);
    return AnswerWriter()
        .le(s.fs.lastDocumentNumber, 4)
        .le(fiscalMark(s.fs), 4)
        .le(s.fs.unconfirmedCount, 4)
        .bytes(std::span(s.fs.firstDocumentDateTime).first(3))
        .ok();
}

Answer closeFiscalMode(const CommandRequest& r, DeviceState& s) {
    if (!form(s.fs, kCloseFiscalMode)) return fail(kBadState);
    // Sets one bit and keeps the others, so earlier life stages stay marked.
    s.fs.lifeState |= 0x04;
    return AnswerWriter()
        .u8(r.operatorNumber)
        .le(s.fs.lastDocumentNumber, 4)
        .le(fiscalMark(s.fs), 4)
        .ok();
}

Answer findDocument(const CommandRequest& r, DeviceState& s) {
    const auto it = s.fs.foundDocuments.find(static_cast<std::uint32_t>(le(r.data, 0, 4)));
    if (it == s.fs.foundDocuments.end()) return fail(kNoData);
    // The stored bytes go back unchanged as the whole answer.
    return Answer{0, it->second};
}

// Finds the OFD ticket by document number and repeats that number after the ticket's date and
// sign.
Answer ticket(const CommandRequest& r, DeviceState& s) {
    const auto number = static_cast<std::uint32_t>(le(r.data, 0, 4));
    const auto it = s.fs.tickets.find(number);
    if (it == s.fs.tickets.end()) return fail(kNoData);
    return AnswerWriter()
        .bytes(it->second.dateTime)
        .bytes(it->second.ofdFiscalSign)
        .le(number, 4)
        .ok();
}

}  // namespace

void registerFsDocumentCommands(CommandTable& t) {
    t.add(0xFF05, {true, 1, startReport});
    t.add(0xFF06, {true, 34, registrationReport});
    t.add(0xFF34, {true, 35, registrationReport});
    t.add(0xFF07, {true, 1, resetState});
    t.add(0xFF08, {true, 0, cancelDocument});
    // begin() runs here, at registration, and the handler it returns keeps the document code for
    // later requests.
    t.add(0xFF35, {true, 0, begin(kCorrection)});
    t.add(0xFF36, {true, 6, correctionReceipt});
    t.add(0xFF4A, {true, 63, correctionReceipt});
    t.add(0xFF37, {true, 0, begin(kCalculationReport)});
    t.add(0xFF38, {true, 0, calculationReport});
    t.add(0xFF3D, {true, 0, begin(kCloseFiscalMode)});
    t.add(0xFF3E, {true, 0, closeFiscalMode});
    t.add(0xFF41, {true, 0, begin(kOpenSession)});
    t.add(0xFF42, {true, 0, begin(kCloseSession)});
    t.add(0xFF0A, {true, 4, findDocument});
    t.add(0xFF3C, {true, 4, ticket});
}

}  // namespace sim
