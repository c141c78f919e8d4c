// Fiscal storage data exchange commands end to end against the simulator over TCP in V1 and
// V2: the request bytes, the outbox and inbox in blocks, stored documents read in portions,
// update parts, refusals and short answers.
#include "commands/fs_exchange_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace fs_exchange_commands_test {

using namespace test::family;

// n bytes counting up from `first`, wrapping.
Bytes pattern(std::size_t n, std::uint8_t first = 0) {
    Bytes b(n);
    // The counter is a single byte, so in a run of 300 starting at 7 the element at index 248 is
    // 255 and the next one is 0.
    std::iota(b.begin(), b.end(), first);
    return b;
}

const Bytes kPassword{0x01, 0x00, 0x00, 0x00};  // the facade's default password

// A part has a fixed size of 128 bytes, and whatever the input does not cover stays zero. The copy
// does not check the length, so callers must not pass more than a full block.
WriteUpdatePartCommand::Block blockOf(const Bytes& bytes) {
    WriteUpdatePartCommand::Block block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// A TLV: tag and length two bytes each, little-endian, then the value.
Bytes tlv(std::uint16_t tag, const Bytes& value) {
    // For tag 1037, which is 0x040D, and a 20-byte value the header is 0D 04 14 00.
    Bytes b{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
            static_cast<std::uint8_t>(value.size()), static_cast<std::uint8_t>(value.size() >> 8)};
    return concat(b, value);
}

// The sizes are chosen so that the last piece is never full: 300 bytes in blocks of 128 leave 44,
// and 150 in portions of 64 leave 22. The registration document holds three TLVs of 16, 24 and 5
// bytes, 45 in all.
sim::DeviceState exchangeState() {
    sim::DeviceState s;
    s.fs.outbox = pattern(300, 7);
    s.fs.outboxMaxBlock = 128;
    s.fs.inboxMaxBlock = 4;
    s.fs.tlvPortion = 64;
    s.fs.documents[7] = sim::FsStoredDocument{3, pattern(150, 1)};
    s.fs.registrationDocuments[2] =
        concat(concat(tlv(1018, Bytes(12, '7')), tlv(1037, Bytes(20, '1'))), tlv(1209, {0x04}));
    return s;
}

using FsExchangeEndToEnd = OnDevice<exchangeState>;

TEST_P(FsExchangeEndToEnd, OutboxReadInBlocks) {
    const auto state = printer.getFsBufferData();
    ASSERT_EQ(state.error, 0);
    EXPECT_EQ(state.code, 0xFF30);
    EXPECT_EQ(state.length, 300);
    EXPECT_EQ(state.maxBlockSize, 128);
    // The answer has three bytes, a two-byte length and the block size, so the operator number
    // keeps its default.
    EXPECT_EQ(state.operatorNumber, 0);

    Bytes read;
    for (std::uint16_t offset : {0, 128, 256}) {
        // The last block asks only for what is left, 300 - 256 = 44 bytes.
        const auto size = static_cast<std::uint8_t>(std::min(128, 300 - offset));
        const auto block = printer.getFsBufferBlock(offset, size);
        ASSERT_EQ(block.error, 0);
        EXPECT_EQ(block.code, 0xFF31);
        ASSERT_EQ(block.data.size(), size);
        read = concat(read, block.data);
    }
    EXPECT_EQ(read, bench.device.state().fs.outbox);

    // A request for zero bytes succeeds with an empty block.
    const auto empty = printer.getFsBufferBlock(0, 0);
    EXPECT_EQ(empty.error, 0);
    EXPECT_TRUE(empty.data.empty());
}

// The start call announces the total length and returns the largest block the device takes, and
// the loop then steps by that answer. Ten bytes in blocks of 4 go out at offsets 0, 4 and 8, the
// last with two bytes.
TEST_P(FsExchangeEndToEnd, InboxWrittenInBlocks) {
    const Bytes answer = pattern(10, 0x40);
    const auto start = printer.startWriteFsData(static_cast<std::uint16_t>(answer.size()));
    ASSERT_EQ(start.error, 0);
    EXPECT_EQ(start.code, 0xFF32);
    EXPECT_EQ(start.maxBlockSize, 4);
    EXPECT_EQ(start.operatorNumber, 0);
    for (std::size_t offset = 0; offset < answer.size(); offset += start.maxBlockSize) {
        const Bytes block(answer.begin() + offset,
                          answer.begin() + std::min(answer.size(), offset + start.maxBlockSize));
        const auto r = printer.writeFsData(static_cast<std::uint16_t>(offset),
                                           static_cast<std::uint8_t>(block.size()), block);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0xFF33);
    }
    EXPECT_EQ(bench.device.state().fs.inbox, answer);
}

// A size that is not the block's length would make the FS take other bytes than the block's.
TEST_P(FsExchangeEndToEnd, WriteFsDataRefusesASizeThatIsNotTheDataLength) {
    bench.device.clearRequests();
    // One below and one above the real length of 3, so both directions of the mismatch are
    // covered.
    for (std::uint8_t size : {2, 4}) {
        // Without the conversion the byte would be printed as a character.
        SCOPED_TRACE(int(size));
        const auto r = printer.writeFsData(0, size, {1, 2, 3});
        EXPECT_EQ(r.error, -9);
    }
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST_P(FsExchangeEndToEnd, StoredDocumentReadInPortions) {
    // This call selects the document. The reads that follow carry no number and continue from
    // where the last one ended.
    const auto head = printer.fsDocTLVRequest(7);
    ASSERT_EQ(head.error, 0);
    EXPECT_EQ(head.code, 0xFF3A);
    EXPECT_EQ(head.documentType, 3);
    EXPECT_EQ(head.documentLength, 150);

    Bytes read;
    std::vector<std::size_t> portions;
    // The end shows only as an error on the read after the last portion, here the fourth. The
    // limit of ten keeps the test finite if that error never comes.
    for (int i = 0; i < 10; ++i) {
        const auto r = printer.fsDocTLVRead();
        EXPECT_EQ(r.code, 0xFF3B);
        if (r.error != 0) {
            EXPECT_TRUE(r.data.empty());
            break;
        }
        portions.push_back(r.data.size());
        read = concat(read, r.data);
    }
    EXPECT_EQ(portions, (std::vector<std::size_t>{64, 64, 22}));
    EXPECT_EQ(read, bench.device.state().fs.documents.at(7).tlv);

    EXPECT_EQ(printer.fsDocTLVRequest(8).error, 0x08);
}

TEST_P(FsExchangeEndToEnd, RegistrationTags) {
    const Bytes doc = bench.device.state().fs.registrationDocuments.at(2);
    // A single tag comes back as a complete TLV, with its four header bytes in front of the value.
    const auto rnm = printer.fsGetRegTag(2, 1037);
    ASSERT_EQ(rnm.error, 0);
    EXPECT_EQ(rnm.code, 0xFF0E);
    EXPECT_EQ(rnm.data, tlv(1037, Bytes(20, '1')));

    // The whole document: its first portion, then FF 3B for the rest.
    bench.device.updateState([](sim::DeviceState& s) { s.fs.tlvPortion = 20; });
    // The portion was lowered to 20 because the 45-byte document would fit into the seeded 64 at
    // once. Now it takes 20, 20 and 5 bytes, and the first 20 arrive with this call.
    auto whole = printer.fsGetRegTag(2, FsGetRegTagCommand::kWholeDocument);
    ASSERT_EQ(whole.error, 0);
    EXPECT_EQ(whole.data.size(), 20u);
    Bytes read = whole.data;
    for (int i = 0; i < 10; ++i) {
        const auto r = printer.fsDocTLVRead();
        if (r.error != 0) break;
        read = concat(read, r.data);
    }
    EXPECT_EQ(read, doc);
}

TEST_P(FsExchangeEndToEnd, UpdateFileInParts) {
    const Bytes file = pattern(300, 0x80);
    // Parts are numbered from 0 and placed by number, not by byte offset: 300 bytes make parts 0,
    // 1 and 2.
    for (std::uint16_t part = 0; part * 128u < file.size(); ++part) {
        const Bytes bytes(file.begin() + part * 128,
                          file.begin() + std::min<std::size_t>(file.size(), (part + 1) * 128u));
        const auto r = printer.writeUpdatePart(1, part, blockOf(bytes));
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0xFF4E);
    }
    const auto parts = bench.device.state().fs.updateParts.at(1);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(Bytes(parts.at(0).begin(), parts.at(0).end()),
              Bytes(file.begin(), file.begin() + 128));
    const auto& last = parts.at(2);
    EXPECT_EQ(Bytes(last.begin(), last.begin() + 44), Bytes(file.begin() + 256, file.end()));
    // The last part carries 300 - 256 = 44 bytes of the file. The block is still sent whole, so
    // the device stores 84 zeros after them.
    EXPECT_EQ(Bytes(last.begin() + 44, last.end()), Bytes(84, 0));
}

// An answer of only the result byte is an empty portion, not an error.
TEST_P(FsExchangeEndToEnd, EmptyTlvAnswer) {
    for (std::uint16_t code : {0xFF3B, 0xFF0E}) {
        // The prepared answer has error 0 and no data. It replaces the simulator's own, so the
        // read below needs no document selected first.
        bench.device.overrideAnswer(code, sim::Answer{0, {}});
    }
    const auto read = printer.fsDocTLVRead();
    EXPECT_EQ(read.error, 0);
    EXPECT_TRUE(read.data.empty());
    const auto tag = printer.fsGetRegTag(2, 1037);
    EXPECT_EQ(tag.error, 0);
    EXPECT_TRUE(tag.data.empty());
}

// Every method: request bytes, refusals keeping the defaults, short fixed answers.
const std::vector<MethodCase> kMethods{
    {"GetFsBufferData", 0xFF30, 3,
     [](NativeFiscalPrinter& p) {
         auto r = p.getFsBufferData();
         return outcome(r, r.length == 0 && r.maxBlockSize == 0 && r.operatorNumber == 0);
     },
     concat({0xFF, 0x30}, kPassword)},
    {"GetFsBufferBlock", 0xFF31, 0x80,
     [](NativeFiscalPrinter& p) {
         // The answer length given for this row, 0x80, equals the size requested here. The two
         // belong together, because the block is expected to be exactly as long as asked.
         auto r = p.getFsBufferBlock(0x0123, 0x80);
         return outcome(r, r.data.empty());
     },
     concat(concat({0xFF, 0x31}, kPassword), {0x23, 0x01, 0x80})},
    {"StartWriteFsData", 0xFF32, 1,
     [](NativeFiscalPrinter& p) {
         auto r = p.startWriteFsData(0x0102);
         return outcome(r, r.maxBlockSize == 0 && r.operatorNumber == 0);
     },
     concat(concat({0xFF, 0x32}, kPassword), {0x02, 0x01})},
    {"WriteFsData", 0xFF33, 0,
     [](NativeFiscalPrinter& p) {
         // The size must match the three data bytes, or the call would be refused before any
         // request could be compared.
         auto r = p.writeFsData(0, 3, {1, 2, 3});
         return outcome(r, true);
     },
     concat(concat({0xFF, 0x33}, kPassword), {0x00, 0x00, 0x03, 0x01, 0x02, 0x03})},
    {"FsDocTLVRequest", 0xFF3A, 4,
     [](NativeFiscalPrinter& p) {
         auto r = p.fsDocTLVRequest(0x01020304);
         return outcome(r, r.documentType == 0 && r.documentLength == 0);
     },
     concat(concat({0xFF, 0x3A}, kPassword), {0x04, 0x03, 0x02, 0x01})},
    {"FsDocTLVRead", 0xFF3B, 0,
     [](NativeFiscalPrinter& p) {
         auto r = p.fsDocTLVRead();
         return outcome(r, r.data.empty());
     },
     concat({0xFF, 0x3B}, kPassword)},
    {"FsGetRegTag", 0xFF0E, 0,
     [](NativeFiscalPrinter& p) {
         // The tag has the same byte twice, so this row says nothing about byte order. The
         // registration tag test covers that.
         auto r = p.fsGetRegTag(2, 0xFFFF);
         return outcome(r, r.data.empty());
     },
     concat(concat({0xFF, 0x0E}, kPassword), {0x02, 0xFF, 0xFF})},
    {"WriteUpdatePart", 0xFF4E, 0,
     [](NativeFiscalPrinter& p) {
         // The part number 0x0102 goes out as 02 01 after the file's own 02, followed by all 128
         // bytes of the block.
         auto r = p.writeUpdatePart(2, 0x0102, blockOf(pattern(128, 5)));
         return outcome(r, true);
     },
     concat(concat(concat({0xFF, 0x4E}, kPassword), {0x02, 0x02, 0x01}), pattern(128, 5))},
};

INSTANTIATE_TEST_SUITE_P(Tcp, FsExchangeEndToEnd, kProtocols, protocolName);

VESTRA_FAMILY_REQUESTS(FsExchange, requestCases(kMethods));
// The byte vectors of FF 3B and FF 0E take whatever comes (no short-answer check); the writes
// answer no fields.
VESTRA_FAMILY_METHODS(FsExchange, kMethods);

}  // namespace fs_exchange_commands_test
}  // namespace vestra
