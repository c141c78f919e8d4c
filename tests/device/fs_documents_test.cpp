// Fiscal storage documents read through the device object from the simulator, the archive file
// built from them, and TLV writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "device/tlv/tlv_text.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"
#include "tests/device/device_bench.hpp"
#include "tests/sim/sim_fs_documents.hpp"

namespace vestra {
namespace {

using test::DeviceBench;
using Bytes = std::vector<std::uint8_t>;

constexpr sim::Protocol kProtocols[] = {sim::Protocol::V1, sim::Protocol::V2};

// A portion of 16 bytes forces a document to be read in several 0xFF3B steps, so joining the
// portions is tested as well.
sim::DeviceState archiveState() {
    sim::DeviceState s;
    sim::fillSampleArchive(s.fs);
    s.fs.tlvPortion = 16;
    return s;
}

// Connecting sends commands of its own. They are cleared here, so a later look at the request list
// shows only what the test itself caused.
DeviceBench& connected(DeviceBench& bench) {
    EXPECT_EQ(bench.printer->getNative().connect().error, 0);
    bench.device.clearRequests();
    return bench;
}

// The lowest byte goes first and bits above the width are dropped: 308 in four bytes is 34 01 00
// 00.
void appendLe(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// CRC-32 as zlib computes it, bit by bit.
std::uint32_t crc32(const Bytes& bytes) {
    // The register starts with all bits set and is inverted at the end, as the common CRC-32
    // requires.
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The archive file laid out by hand: magic, count, offsets, then type, length and bytes.
Bytes archiveOf(const std::vector<std::pair<std::uint16_t, Bytes>>& documents, bool withCrc) {
    Bytes out{'C', 'R', 'P', 'T'};
    appendLe(out, documents.size(), 4);
    // Offsets count from the first record, not from the start of the file, so the first one is 0.
    std::uint32_t offset = 0;
    for (const auto& [type, bytes] : documents) {
        appendLe(out, offset, 4);
        // The extra 4 covers the type and length fields in front of each document: 200 bytes move
        // the next offset to 204.
        offset += static_cast<std::uint32_t>(bytes.size()) + 4;
    }
    for (const auto& [type, bytes] : documents) {
        appendLe(out, type, 2);
        appendLe(out, bytes.size(), 2);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The checksum covers everything written so far, including the magic and the index, and is
    // itself the last four bytes.
    if (withCrc) appendLe(out, crc32(out), 4);
    return out;
}

// The OFD ticket structure the archive adds: time, the OFD's fiscal sign, the OFD's INN.
Bytes withTicket(const sim::FsState& fs, std::uint32_t number, bool withInn) {
    const sim::FsTicket& ticket = fs.tickets.at(number);
    // 14.05.2024 12:00 in Moscow (UTC+3, the pinned TZ).
    const sim::TlvBytes time = sim::tlvNumber(1012, 1715677200, 4);
    const sim::TlvBytes sign = sim::tlv(1078, ticket.ofdFiscalSign);
    Bytes bytes = fs.documents.at(number).tlv;
    const sim::TlvBytes structure =
        withInn ? sim::tlvStruct(107, {time, sign, sim::tlvText(1017, "7704211201  ")})
                : sim::tlvStruct(107, {time, sign});
    bytes.insert(bytes.end(), structure.begin(), structure.end());
    return bytes;
}

// CBF43926 is the well-known check value for the digits 1 to 9. It proves the helper on its own,
// because the archive test below relies on it for the expected trailer.
TEST(FsArchive, CrcIsTheCommonCrc32) {
    EXPECT_EQ(crc32(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
}

TEST(FsArchive, ArchiveOfSimulatedDocumentsMatchesTheLayoutByteForByte) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(protocol == sim::Protocol::V1 ? "V1" : "V2");
        DeviceBench bench(archiveState(), protocol);
        connected(bench);
        const sim::FsState fs = bench.device.state().fs;
        struct Case {
            ArchiveParams params;
            std::vector<std::pair<std::uint16_t, Bytes>> documents;
        };
        const Bytes registration = fs.documents.at(1).tlv;
        // The first number of a pair is the document type, not its number, so documents 3 and 4
        // both appear as type 3. Documents 1 and 5 are expected without a ticket structure. Tag
        // 1030 lies inside the 1059 item of document 4, and tag 2115 selects nothing beyond the
        // registration document.
        const Case cases[] = {
            {{1, 5, 0, true},
             {{1, registration},
              {2, withTicket(fs, 2, false)},
              {3, withTicket(fs, 3, true)},
              {3, withTicket(fs, 4, false)},
              {5, fs.documents.at(5).tlv}}},
            // The registration document is always first and never twice.
            {{1, 1, 0, false}, {{1, registration}}},
            // Only documents holding the tag, at any depth, follow the registration document.
            {{2, 5, 1030, true}, {{1, registration}, {3, withTicket(fs, 4, false)}}},
            {{2, 5, 1111, false}, {{1, registration}, {5, fs.documents.at(5).tlv}}},
            {{2, 5, 2115, false}, {{1, registration}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.params.firstDocument) + ".." +
                         std::to_string(c.params.lastDocument) + " tag " +
                         std::to_string(c.params.filterTag));
            // The odd starting value shows that the call itself writes the 0.
            std::uint8_t status = 99;
            const Bytes archive = bench.printer->crpt_archive(c.params, status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(bytesToHex(archive, false, true),
                      bytesToHex(archiveOf(c.documents, c.params.includeCrc), false, true));
        }
    }
}

// The range is checked before the device is asked for anything, and the error is reported through
// the status with an empty result instead of an exception.
TEST(FsArchive, FirstAboveLastSendsNothing) {
    DeviceBench bench(archiveState());
    connected(bench);
    std::uint8_t status = 0;
    EXPECT_TRUE(bench.printer->crpt_archive({5, 3, 0, true}, status).empty());
    EXPECT_EQ(status, kArchiveBadRange);
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST(FsArchive, RefusedDocumentAbandonsTheArchive) {
    DeviceBench bench(archiveState());
    connected(bench);
    std::uint8_t status = 0;
    try {
        // A document in the range is refused with code 8. The exception takes the place of a
        // result, so the caller cannot mistake the documents already read for a complete archive.
        bench.printer->crpt_archive({4, 7, 0, true}, status);
        FAIL();
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 8);
    }
}

TEST(FsArchive, IndexFollowsTheDocumentLengths) {
    ArchiveList list(3);
    const std::size_t lengths[] = {200, 100, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        list[i].type = static_cast<std::uint8_t>(i + 1);
        list[i].length = static_cast<std::uint16_t>(lengths[i]);
        list[i].bytes.assign(lengths[i], static_cast<std::uint8_t>(i));
    }
    // The index works out as 0, then 200 + 4 = 204 (CC), then 204 + 100 + 4 = 308 (34 01). The 20
    // bytes compared are 4 of magic, 4 of count and three offsets of 4.
    const Bytes archive = KorvelFiscalPrinter::createBinaryArchive({0, 0, 0, false}, list);
    EXPECT_EQ(bytesToHex(Bytes(archive.begin(), archive.begin() + 20), false, true),
              "43 52 50 54 03 00 00 00 00 00 00 00 CC 00 00 00 34 01 00 00");
    EXPECT_EQ(archive.size(), 20u + 3 * 4 + 350);
    // The last byte belongs to the third document, which was filled with 2, so nothing follows the
    // records when the checksum is switched off.
    EXPECT_EQ(archive.back(), 2);

    // A document whose bytes differ from its length would shift every record after it.
    list[1].bytes.push_back(0);
    EXPECT_THROW(KorvelFiscalPrinter::createBinaryArchive({}, list), OutOfRangeException);
    try {
        KorvelFiscalPrinter::createBinaryArchive({}, ArchiveList{});
        FAIL();
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -9);
    }
}

TEST(FsDocuments, DocumentAsTreeAndText) {
    for (const auto protocol : kProtocols) {
        DeviceBench bench(archiveState(), protocol);
        connected(bench);
        // Document 4 holds a nested 1059 item; its children are printed one space further in than
        // their parent.
        const auto root = bench.printer->readFsDocumentTlv(4);
        EXPECT_EQ(root->getDepth(), 0);
        EXPECT_EQ(tlv::tlvToString(*root, true),
                  "КАССОВЫЙ ЧЕК\n"
                  "1040,НОМЕР ФД:4\n"
                  "1054,ПРИЗН. РАСЧЕТА:Возврат прихозда\n"
                  "1059,ПРЕДМ. РАСЧЕТА\n"
                  " 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Хлеб\n"
                  " 1079,ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.:50.25\n"
                  " 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.5\n"
                  " 1043,СТОИМ. ПРЕДМ. РАСЧЕТА:75.38\n"
                  "1020,СУММА РАСЧЕТА В ЧЕКЕ(БСО):75.38");
    }
}

TEST(FsDocuments, ReadWithTicketAndDrainOfAnEarlierRead) {
    DeviceBench bench(archiveState());
    bench.device.updateState([](sim::DeviceState& s) {
        // An earlier read stopped half way: the device is still in dump mode.
        s.fs.tlvReading = true;
        // The 40 leftover bytes are no part of document 3, so the comparison of its bytes below
        // fails if they leak into it.
        s.fs.tlvPending.assign(40, 0xEE);
    });
    connected(bench);
    const ArchiveDocument document = bench.printer->readFsDocument(3, true);
    const sim::FsState fs = bench.device.state().fs;
    EXPECT_EQ(document.type, 3);
    EXPECT_EQ(document.bytes, fs.documents.at(3).tlv);
    EXPECT_EQ(document.length, document.bytes.size());
    ASSERT_TRUE(document.ticket.has_value());
    EXPECT_EQ(document.ticket->ofdFiscalSign, fs.tickets.at(3).ofdFiscalSign);
    EXPECT_EQ(document.parsed, nullptr);
    // The leftover takes three portions, 16 + 16 + 8, and a fourth 0xFF3B finds nothing left. Only
    // then does 0xFF3A open the requested document, whose portions follow, and 0xFF3C fetches the
    // ticket last.
    const std::vector<std::uint16_t> expected{0x11,   0xFF3B, 0xFF3B, 0xFF3B, 0xFF3B, 0xFF3A,
                                              0xFF3B, 0xFF3B, 0xFF3B, 0xFF3B, 0xFF3C};
    EXPECT_EQ(bench.requestKeys(), expected);

    // No ticket is no error.
    const ArchiveDocument closing = bench.printer->readFsDocument(5, true);
    EXPECT_FALSE(closing.ticket.has_value());
}

TEST(FsDocuments, ReadsThatDoNotMatchTheAnnouncedLengthFail) {
    struct Case {
        const char* name;
        std::uint16_t announced;
        sim::Answer blocks;  // what FF 3B answers while data is left
        std::int32_t code;
    };
    // The two TLVs take 8 and 5 bytes, 13 in all. The first two cases announce 13 and deliver no
    // data; the last announces 12 and delivers 13.
    const Bytes doc = sim::concat({sim::tlvNumber(1040, 9, 4), sim::tlvNumber(1054, 1, 1)});
    const Case cases[] = {
        {"empty block before the end", static_cast<std::uint16_t>(doc.size()), sim::Answer{0, {}},
         -11},
        {"refusal before the end", static_cast<std::uint16_t>(doc.size()), sim::Answer{0x12, {}},
         0x12},
        {"longer than announced", static_cast<std::uint16_t>(doc.size() - 1), sim::Answer{0, doc},
         -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        bench.device.setCommand(
            0xFF3A, {true, 4, [&](const sim::CommandRequest&, sim::DeviceState&) {
                         // The answer carries type 3 and the announced length, low byte first. The
                         // high byte can stay 0 because the length is below 256.
                         return sim::Answer{0, {3, 0, static_cast<std::uint8_t>(c.announced), 0}};
                     }});
        bench.device.overrideAnswer(0xFF3B, c.blocks);
        connected(bench);
        try {
            bench.printer->readFsDocument(9, false);
            ADD_FAILURE() << "read";
        } catch (const BadCommandResultException& e) {
            // A length that does not fit is the driver's own finding, -11, while a refusal by the
            // device keeps its code, 0x12.
            EXPECT_EQ(e.code(), c.code);
        }
    }
    // A refused request is the FS's code.
    DeviceBench bench;
    connected(bench);
    try {
        bench.printer->readFsDocument(9, false);
        ADD_FAILURE() << "read";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 8);
    }
}

TEST(FsDocuments, RegistrationDocumentComesFromItsRegistration) {
    DeviceBench bench(archiveState(), sim::Protocol::V2);
    connected(bench);
    const ArchiveList list = bench.printer->readRegistrationDocument();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 1);
    EXPECT_EQ(list[0].bytes, bench.device.state().fs.documents.at(1).tlv);
    // Unlike readFsDocument(), this call also supplies the parsed tree, which filterByTag() needs.
    ASSERT_NE(list[0].parsed, nullptr);
    EXPECT_EQ(list[0].parsed->size(), 8u);
    EXPECT_TRUE(KorvelFiscalPrinter::filterByTag(*list[0].parsed, 1017));
    EXPECT_FALSE(KorvelFiscalPrinter::filterByTag(*list[0].parsed, 1059));
}

TEST(FsTlvWrite, ValuesAreBuiltByTheTagsType) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        const char* written;  // hex, or nullptr when refused
        std::int32_t code;
    };
    // The bytes are the tag and the length, low byte first, then the value. Text is written in
    // code page 866, which has no euro sign. "1.500" loses its trailing zeros and becomes one
    // decimal place and 15. Tag 1020 takes only the bytes it needs, up to 6, while 1012 keeps all
    // 4 even for zero. In "0a 1b c" the odd last digit is dropped. Text of the wrong form gives
    // 12, a value that does not fit gives -9, and the unknown tag 999 gives 11.
    const Case cases[] = {
        {1021, "Иванов", "FD 03 06 00 88 A2 A0 AD AE A2", 0},
        {1021, "€", nullptr, -9},
        {1023, "1.500", "FF 03 02 00 01 0F", 0},
        {1023, "1,5", nullptr, 12},
        {1023, "-1", nullptr, 12},
        {1054, "2", "1E 04 01 00 02", 0},
        {1054, "256", nullptr, -9},
        {1054, "-1", nullptr, 12},
        {1054, "x", nullptr, 12},
        {1055, "3", "1F 04 01 00 03", 0},
        {1055, "256", nullptr, -9},
        {1205, "33", "B5 04 04 00 21 00 00 00", 0},
        {1213, "65535", "BD 04 02 00 FF FF", 0},
        {1213, "65536", nullptr, -9},
        {1040, "4294967295", "10 04 04 00 FF FF FF FF", 0},
        {1040, "4294967296", nullptr, -9},
        {1012, "0", "F4 03 04 00 00 00 00 00", 0},
        {1020, "10050", "FC 03 02 00 42 27", 0},
        {1020, "281474976710655", "FC 03 06 00 FF FF FF FF FF FF", 0},
        {1020, "281474976710656", nullptr, -9},
        {1078, "0a 1b c", "36 04 02 00 0A 1B", 0},
        {1059, "1E 04 01 00 01", "23 04 05 00 1E 04 01 00 01", 0},
        {999, "1", nullptr, 11},
    };
    for (const auto protocol : kProtocols) {
        DeviceBench bench({}, protocol);
        connected(bench);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.tag) + " " + c.text);
            // The list is emptied for each case, so the single entry expected below can only come
            // from this write.
            bench.device.updateState([](sim::DeviceState& s) { s.documentTlvs.clear(); });
            std::int32_t code = 0;
            try {
                bench.printer->putTlv(c.tag, c.text);
            } catch (const Exception& e) {
                code = e.code();
            }
            EXPECT_EQ(code, c.code);
            const auto written = bench.device.state().documentTlvs;
            if (c.written == nullptr) {
                // A refused value must be stopped in the driver, before anything is written to the
                // device.
                EXPECT_TRUE(written.empty());
            } else {
                ASSERT_EQ(written.size(), 1u);
                EXPECT_EQ(bytesToHex(written[0], false, true), c.written);
            }
        }
    }
}

TEST(FsTlvWrite, TypeMismatchesAndRefusals) {
    DeviceBench bench;
    connected(bench);
    // Turns the outcome of a write into a number: the exception's code, or 0 when nothing is
    // thrown.
    auto codeOf = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const Exception& e) {
            return e.code();
        }
        return 0;
    };
    EXPECT_EQ(codeOf([&] { bench.printer->putTlvBytes(1021, {1}); }), 12);
    EXPECT_EQ(codeOf([&] { bench.printer->putTlvUint(1021, 1); }), 12);
    EXPECT_EQ(codeOf([&] { bench.printer->putTlvUint(1023, 1); }), 12);
    // The three mismatches above are found from the tag's type alone, so the device has received
    // no TLV.
    EXPECT_TRUE(bench.device.state().documentTlvs.empty());
    // Here the value is valid and the device refuses it, so its code 2 must reach the caller
    // unchanged.
    bench.device.overrideAnswer(0xFF0C, sim::Answer{0x02, {}});
    EXPECT_EQ(codeOf([&] { bench.printer->putTlv(1054, "1"); }), 2);
}

}  // namespace
}  // namespace vestra
