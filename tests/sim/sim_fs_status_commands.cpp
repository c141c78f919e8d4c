// Fiscal storage status commands of the simulated device.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// The text in a field of `width` bytes, zero-filled; a longer text is a mistake in the test.
AnswerWriter& field(AnswerWriter& w, const std::string& text, std::size_t width) {
    // Cutting and then padding keeps the field exactly `width` bytes, so what follows stays at its
    // offset: "fs-sim 2.13" goes out as 11 characters and five zeros in a 16-byte field.
    std::string bytes = text.substr(0, width);
    bytes.resize(width, '\0');
    return w.text(bytes);
}

// Registration texts travel blank-padded.
AnswerWriter& blankField(AnswerWriter& w, const std::string& text, std::size_t width) {
    std::string bytes = text.substr(0, width);
    bytes.resize(width, ' ');
    return w.text(bytes);
}

Answer fsStatus(const CommandRequest&, DeviceState& s) {
    const FsState& fs = s.fs;
    AnswerWriter w;
    w.u8(fs.lifeState)
        .u8(fs.currentDocument)
        .u8(fs.documentData)
        .u8(fs.sessionState)
        .u8(fs.warningFlags)
        .bytes(fs.dateTime);
    field(w, fs.fsNumber, 16).le(fs.lastDocumentNumber, 4);
    return w.ok();
}

Answer fsNumber(const CommandRequest&, DeviceState& s) {
    // The writer needs a name here because `field` takes it by non-const reference, which a
    // temporary cannot bind to.
    AnswerWriter w;
    return field(w, s.fs.fsNumber, 16).ok();
}

// The count comes from the size of the list, so adding a registration to the state raises it,
// while `registrationsLeft` is a separate value that stays as set.
Answer fsDuration(const CommandRequest&, DeviceState& s) {
    return AnswerWriter()
        .bytes(s.fs.endOfLife)
        .u8(s.fs.registrationsLeft)
        .u8(static_cast<std::uint8_t>(s.fs.registrations.size()))
        .ok();
}

Answer fsVersion(const CommandRequest&, DeviceState& s) {
    AnswerWriter w;
    return field(w, s.fs.version, 16).u8(s.fs.isDebug).ok();
}

// Builds the answer shared by FF 09 and FF 4C. The form shows in the length: 48 data bytes in the
// short one, 64 in the long one, which puts 17 bytes where the short one has its single reason
// code.
Answer registration(const FsRegistration& r) {
    AnswerWriter w;
    w.bytes(r.dateTime);
    blankField(w, r.inn, 12);
    blankField(w, r.rnm, 20);
    w.u8(r.taxCode).u8(r.workMode);
    if (r.longForm) {
        w.u8(r.workModeExt);
        blankField(w, r.innOfd, 12);
        w.le(r.extendedReasonCode, 4);
    } else {
        w.u8(r.reasonCode);
    }
    return w.le(r.fdNumber, 4).le(r.fiscalMark, 4).ok();
}

Answer lastRegistration(const CommandRequest&, DeviceState& s) {
    if (s.fs.registrations.empty()) return Answer{result::badParameters, {}};
    return registration(s.fs.registrations.back());
}

Answer registrationByNumber(const CommandRequest& r, DeviceState& s) {
    const std::size_t n = r.data[0];
    // Zero is refused here because `n - 1` would wrap to a huge index. With two registrations, 2
    // gives the same one as FF 09 and 3 is refused.
    if (n == 0 || n > s.fs.registrations.size()) return Answer{result::badParameters, {}};
    return registration(s.fs.registrations[n - 1]);
}

// These values are sent as set in the state, not worked out from `outbox` or its queue, so a test
// that needs them to agree must set both.
Answer exchangeStatus(const CommandRequest&, DeviceState& s) {
    const FsState& fs = s.fs;
    return AnswerWriter()
        .u8(fs.exchangeStatus)
        .u8(fs.messageReadingState)
        .le(fs.messageCount, 2)
        .le(fs.firstDocumentNumber, 4)
        .bytes(fs.firstDocumentDateTime)
        .ok();
}

Answer withoutTicket(const CommandRequest&, DeviceState& s) {
    return AnswerWriter().le(s.fs.unconfirmedCount, 2).ok();
}

Answer sessionParameters(const CommandRequest&, DeviceState& s) {
    return AnswerWriter()
        .u8(s.fs.sessionState)
        .le(s.fs.sessionNumber, 2)
        .le(s.fs.receiptNumber, 2)
        .ok();
}

}  // namespace

void registerFsStatusCommands(CommandTable& t) {
    t.add(0xFF01, {true, 0, fsStatus});
    t.add(0xFF02, {true, 0, fsNumber});
    t.add(0xFF03, {true, 0, fsDuration});
    t.add(0xFF04, {true, 0, fsVersion});
    t.add(0xFF09, {true, 0, lastRegistration});
    t.add(0xFF4C, {true, 1, registrationByNumber});
    t.add(0xFF39, {true, 0, exchangeStatus});
    t.add(0xFF3F, {true, 0, withoutTicket});
    t.add(0xFF40, {true, 0, sessionParameters});
}

}  // namespace sim
