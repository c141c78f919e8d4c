// Fiscal storage data exchange commands of the simulated device: the OFD outbox and inbox,
// stored documents read as TLV in portions, and update file parts.
#include <algorithm>
#include <cstddef>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// Result codes of the FS.
constexpr std::uint8_t kNoData = 0x08;
constexpr std::uint8_t kBadValue = 0x09;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

std::uint32_t le(std::span<const std::uint8_t> data, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | data[at + i];
    return v;
}

Answer outboxState(const CommandRequest&, DeviceState& s) {
    return AnswerWriter().le(s.fs.outbox.size(), 2).u8(s.fs.outboxMaxBlock).ok();
}

Answer outboxBlock(const CommandRequest& r, DeviceState& s) {
    const std::size_t offset = le(r.data, 0, 2);
    const std::size_t size = r.data[2];
    const auto& outbox = s.fs.outbox;
    if (size > s.fs.outboxMaxBlock || offset + size > outbox.size()) return fail(kBadValue);
    return AnswerWriter().bytes(std::span(outbox).subspan(offset, size)).ok();
}

Answer inboxStart(const CommandRequest& r, DeviceState& s) {
    s.fs.inboxLength = static_cast<std::uint16_t>(le(r.data, 0, 2));
    s.fs.inbox.clear();
    return AnswerWriter().u8(s.fs.inboxMaxBlock).ok();
}

// Blocks must come in order, each within the announced length and the largest block.
Answer inboxBlock(const CommandRequest& r, DeviceState& s) {
    const std::size_t offset = le(r.data, 0, 2);
    const std::size_t size = r.data[2];
    const auto block = r.data.subspan(3);
    auto& inbox = s.fs.inbox;
    if (block.size() != size || size > s.fs.inboxMaxBlock || offset != inbox.size() ||
        offset + size > s.fs.inboxLength) {
        return fail(kBadValue);
    }
    inbox.insert(inbox.end(), block.begin(), block.end());
    if (inbox.size() == s.fs.inboxLength) {
        // The answer is whole: the message it answers is delivered.
        auto& queue = s.fs.outboxQueue;
        s.fs.outbox.clear();
        if (!queue.empty()) {
            s.fs.outbox = std::move(queue.front());
            queue.pop_front();
        }
    }
    return AnswerWriter().ok();
}

void startReading(FsState& fs, std::vector<std::uint8_t> bytes) {
    fs.tlvReading = true;
    fs.tlvPending = std::move(bytes);
}

Answer documentRequest(const CommandRequest& r, DeviceState& s) {
    const auto it = s.fs.documents.find(le(r.data, 0, 4));
    if (it == s.fs.documents.end()) return fail(kNoData);
    startReading(s.fs, it->second.tlv);
    return AnswerWriter().le(it->second.type, 2).le(it->second.tlv.size(), 2).ok();
}

// The next portion of the document being read; once it is all given, "no data" ends the read.
Answer documentRead(const CommandRequest&, DeviceState& s) {
    FsState& fs = s.fs;
    if (!fs.tlvReading || fs.tlvPending.empty()) {
        fs.tlvReading = false;
        return fail(kNoData);
    }
    const std::size_t n = std::min(fs.tlvPortion, fs.tlvPending.size());
    Answer a = AnswerWriter().bytes(std::span(fs.tlvPending).first(n)).ok();
    fs.tlvPending.erase(fs.tlvPending.begin(), fs.tlvPending.begin() + n);
    return a;
}

// Tag 0xFFFF starts reading the whole document; another tag answers that tag's TLV, found
// among the document's top-level TLVs (tag and length two bytes each, little-endian).
Answer registrationTag(const CommandRequest& r, DeviceState& s) {
    const auto it = s.fs.registrationDocuments.find(r.data[0]);
    if (it == s.fs.registrationDocuments.end()) return fail(kNoData);
    const std::vector<std::uint8_t>& doc = it->second;
    const std::uint32_t tag = le(r.data, 1, 2);
    if (tag == 0xFFFF) {
        const std::size_t n = std::min(s.fs.tlvPortion, doc.size());
        startReading(s.fs, std::vector<std::uint8_t>(doc.begin() + n, doc.end()));
        return AnswerWriter().bytes(std::span(doc).first(n)).ok();
    }
    for (std::size_t at = 0; at + 4 <= doc.size();) {
        const std::size_t length = le(doc, at + 2, 2);
        if (at + 4 + length > doc.size()) break;
        if (le(doc, at, 2) == tag) {
            return AnswerWriter().bytes(std::span(doc).subspan(at, 4 + length)).ok();
        }
        at += 4 + length;
    }
    return fail(kNoData);
}

Answer updatePart(const CommandRequest& r, DeviceState& s) {
    std::array<std::uint8_t, 128> block{};
    std::copy_n(r.data.begin() + 3, block.size(), block.begin());
    s.fs.updateParts[r.data[0]][static_cast<std::uint16_t>(le(r.data, 1, 2))] = block;
    return AnswerWriter().ok();
}

}  // namespace

void registerFsExchangeCommands(CommandTable& t) {
    t.add(0xFF30, {true, 0, outboxState});
    t.add(0xFF31, {true, 3, outboxBlock});
    t.add(0xFF32, {true, 2, inboxStart});
    t.add(0xFF33, {true, 3, inboxBlock});
    t.add(0xFF3A, {true, 4, documentRequest});
    t.add(0xFF3B, {true, 0, documentRead});
    t.add(0xFF0E, {true, 3, registrationTag});
    t.add(0xFF4E, {true, 131, updatePart});
}

}  // namespace sim
