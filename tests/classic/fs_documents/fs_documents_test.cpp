// Fiscal storage documents read back against the simulator over TCP: a document's head by type,
// the document as text or JSON, raw TLV blocks, registration results and tickets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/classic/fs_documents/fs_documents_bench.hpp"

namespace vestra {
namespace fs_documents_test {

using test::Bytes;
using test::concat;
using test::FsDocumentsBench;
using test::le;
using test::localSeconds;

// The 15-byte head of an FF 0A answer.
Bytes findHead(std::uint8_t type, std::uint8_t ticket) {
    // The layout is type, ticket flag, five date bytes, then document number and fiscal sign as
    // little-endian 32-bit values: 2 + 5 + 4 + 4 = 15. The number 77 goes out as 4D 00 00 00.
    return concat({{type, ticket, 25, 3, 9, 14, 45}, le(77, 4), le(0xF1F2F3F4, 4)});
}

// Pads with spaces to the field width, as the device sends text. A string longer than the width
// would be cut, so callers pass a width that holds their text.
Bytes text(const std::string& s, std::size_t width) {
    Bytes b(s.begin(), s.end());
    b.resize(width, ' ');
    return b;
}

// Both properties must be in place before SetDeviceFunction reads them. The result code is
// returned for the caller to assert on.
int setDeviceFunction(classic_interface& ci, std::int32_t number, std::int32_t value) {
    ci.Set_DeviceFunctionNumber(number);
    ci.Set_ValueOfFunctionInteger(value);
    return ci.SetDeviceFunction();
}

TEST(FsDocuments, FindDocumentWritesTheHeadAndTheFieldsOfItsType) {
    struct Case {
        const char* name;
        std::uint8_t type;
        Bytes tail;
        std::function<void(classic_interface&)> check;
    };
    // The part shared by types 1 and 11 is 12 + 20 + 1 + 1 = 34 bytes, ending with tax type 2 and
    // work mode 5.
    const Bytes registration =
        concat({text("7707083893", 12), text("0000000001012345", 20), {2, 5}});
    // Some types appear with tails of different length, and the length tells the form. Type 1 has
    // 34 or 47 bytes, type 11 has 35 or 51, and type 21 has 7 or 9 depending on whether hour and
    // minute are present.
    const Case cases[] = {
        {"registration, long", 1, concat({registration, {0x21}, text("7704211201", 12)}),
         [](classic_interface& c) {
             // The field came as 12 characters; the padding is gone from the property.
             EXPECT_EQ(c.Get_INN(), "7707083893");
             EXPECT_EQ(c.Get_KKTRegistrationNumber(), "0000000001012345");
             EXPECT_EQ(c.Get_TaxType(), 2);
             EXPECT_EQ(c.Get_WorkMode(), 5);
             EXPECT_EQ(c.Get_WorkModeEx(), 0x21);
             EXPECT_EQ(c.Get_INNOFD(), "7704211201");
         }},
        {"registration, short", 1, registration,
         [](classic_interface& c) {
             // The short tail ends after the work mode, so the two fields of the long form read as
             // zero and empty.
             EXPECT_EQ(c.Get_WorkModeEx(), 0);
             EXPECT_EQ(c.Get_INNOFD(), "");
         }},
        {"session opening", 2, le(318, 2),
         [](classic_interface& c) { EXPECT_EQ(c.Get_SessionNumber(), 318); }},
        {"receipt", 3, concat({{2}, le(0x0102030405, 5)}),
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_OperationType(), 2);
             // The amount is five bytes, little-endian. Its bytes all differ, so a wrong order or
             // a lost byte changes the result.
             EXPECT_EQ(c.Get_Summ1(), 0x0102030405);
             // The loop sets these values before the call. A receipt has neither field, so they
             // must come through unchanged.
             EXPECT_EQ(c.Get_INN(), "kept");
             EXPECT_EQ(c.Get_SessionNumber(), -5);
         }},
        {"fiscal mode closed", 6, concat({text("7707083893", 12), text("RNM-6", 20)}),
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_INN(), "7707083893");
             EXPECT_EQ(c.Get_KKTRegistrationNumber(), "RNM-6");
             EXPECT_EQ(c.Get_TaxType(), -5);
         }},
        {"re-registration with a reason", 11, concat({registration, {4}}),
         [](classic_interface& c) {
             // One byte after the common part is the reason code. In the 51-byte form below, that
             // position holds the extended work mode instead, and the plain reason code reads as
             // 0.
             EXPECT_EQ(c.Get_RegistrationReasonCode(), 4);
             EXPECT_EQ(c.Get_RegistrationReasonCodeEx(), 0);
         }},
        {"re-registration, extended", 11,
         concat({registration, {0x21}, text("7704211201", 12), le(0x80000001, 4)}),
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_RegistrationReasonCode(), 0);
             EXPECT_EQ(c.Get_WorkModeEx(), 0x21);
             EXPECT_EQ(c.Get_INNOFD(), "7704211201");
             // The property is signed, so the 32-bit pattern is kept and reads as a negative
             // number.
             EXPECT_EQ(c.Get_RegistrationReasonCodeEx(), static_cast<std::int32_t>(0x80000001));
         }},
        {"calculation state with hour", 21, concat({le(9, 4), {24, 2, 29, 7, 15}}),
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_DocumentCount(), 9);
             // The tail's date goes to Time2 and Date2, because Time and Date already hold the
             // date from the head.
             EXPECT_EQ(c.Get_Time2(), localSeconds(2024, 2, 29, 7, 15));
             EXPECT_EQ(c.Get_Date2(), c.Get_Time2());
         }},
        {"calculation state without hour", 21, concat({le(9, 4), {24, 2, 29}}),
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_Time2(), localSeconds(2024, 2, 29));
             EXPECT_EQ(c.Get_Date2(), c.Get_Time2());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case keeps properties written by one document type from showing up
        // in the checks of the next.
        FsDocumentsBench bench;
        bench.device.updateState([&](sim::DeviceState& s) {
            // The document is stored under 12 while its head says 77, so finding 77 in
            // DocumentNumber afterwards proves that it came from the answer and not from the
            // input.
            s.fs.foundDocuments[12] = concat({findHead(c.type, 1), c.tail});
        });
        classic_interface& ci = bench.ci;
        ci.Set_INN("kept");
        ci.Set_SessionNumber(-5);
        ci.Set_TaxType(-5);
        ci.Set_DocumentNumber(12);
        ASSERT_EQ(ci.FNFindDocument(), 0) << ci.Get_ResultCodeDescription();
        // The request body is the document number alone, as four little-endian bytes: 0C 00 00 00.
        EXPECT_EQ(bench.sent(0xFF0A), std::vector<Bytes>{le(12, 4)});
        EXPECT_TRUE(ci.Get_OFDTicketReceived());
        EXPECT_EQ(ci.Get_DocumentType(), c.type);
        EXPECT_EQ(ci.Get_Time(), localSeconds(2025, 3, 9, 14, 45));
        EXPECT_EQ(ci.Get_Date(), ci.Get_Time());
        EXPECT_EQ(ci.Get_DocumentNumber(), 77u);
        EXPECT_EQ(ci.Get_FiscalSign(), 0xF1F2F3F4u);
        EXPECT_EQ(ci.Get_FiscalSignAsString(), "4059231220");
        c.check(ci);
    }
}

TEST(FsDocuments, FindDocumentOfAnUnknownTypeWritesTheHeadThenFails) {
    FsDocumentsBench bench;
    // Type 7 with no tail: the head can be read in full, but the method has no field layout for
    // the type.
    bench.device.updateState([](sim::DeviceState& s) { s.fs.foundDocuments[3] = findHead(7, 0); });
    classic_interface& ci = bench.ci;
    ci.Set_DocumentNumber(3);
    // The head is written before the type is judged, so this error, unlike a refusal by the
    // device, leaves new values in the properties.
    EXPECT_EQ(ci.FNFindDocument(), -12);
    EXPECT_EQ(ci.Get_DocumentType(), 7);
    EXPECT_FALSE(ci.Get_OFDTicketReceived());
    EXPECT_EQ(ci.Get_DocumentNumber(), 77u);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "4059231220");
}

TEST(FsDocuments, FindDocumentRefusedWritesNothing) {
    FsDocumentsBench bench;
    classic_interface& ci = bench.ci;
    ci.Set_DocumentNumber(99);
    // The value -1 marks the property as unwritten. No document 99 is stored, so the device
    // answers 8 and both properties keep what was set.
    ci.Set_DocumentType(-1);
    EXPECT_EQ(ci.FNFindDocument(), 8);
    EXPECT_EQ(ci.Get_DocumentType(), -1);
    EXPECT_EQ(ci.Get_DocumentNumber(), 99u);
}

TEST(FsDocuments, DocumentAsTextOrJsonByDeviceFunctionTwo) {
    sim::DeviceState state;
    sim::fillSampleArchive(state.fs);
    // Small blocks force the method to join several answers; a tag or value may be split between
    // two of them.
    state.fs.tlvPortion = 16;
    FsDocumentsBench bench(state);
    classic_interface& ci = bench.ci;
    ci.Set_DocumentNumber(2);
    ci.Set_ShowTagNumber(false);
    ASSERT_EQ(ci.FNGetDocumentAsString(), 0) << ci.Get_ResultCodeDescription();
    const std::string plain = ci.Get_StringForPrinting();
    EXPECT_NE(plain.find("Иванов"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("1040,"), std::string::npos) << plain;
    EXPECT_NE(plain.front(), '{');
    // The 34-byte document came in three blocks of at most 16, the refusal after them ending it.
    EXPECT_EQ(bench.sent(0xFF3B).size(), 4u);

    ci.Set_ShowTagNumber(true);
    ASSERT_EQ(ci.FNGetDocumentAsString(), 0);
    EXPECT_NE(ci.Get_StringForPrinting().find("1040,"), std::string::npos);

    // JSON output carries the tag numbers whichever way ShowTagNumber is set; that switch matters
    // for plain text only.
    for (bool tags : {false, true}) {
        ASSERT_EQ(setDeviceFunction(ci, 2, 1), 0);
        ci.Set_ShowTagNumber(tags);
        ASSERT_EQ(ci.FNGetDocumentAsString(), 0);
        const std::string json = ci.Get_StringForPrinting();
        EXPECT_EQ(json.rfind("{\"tag\":2,", 0), 0u) << json;
        EXPECT_NE(json.find("\"tag\":1040"), std::string::npos) << json;
    }
    // Value 2 leads back to plain text, so the setting from the loop does not stick.
    ASSERT_EQ(setDeviceFunction(ci, 2, 2), 0);
    ASSERT_EQ(ci.FNGetDocumentAsString(), 0);
    EXPECT_NE(ci.Get_StringForPrinting().front(), '{');
}

TEST(FsDocuments, DocumentAsStringOfAMissingDocumentFailsWithTheDevicesCode) {
    FsDocumentsBench bench;
    // The text is assigned only on success, so a failed read must leave the earlier string in
    // place.
    bench.ci.Set_StringForPrinting("before");
    bench.ci.Set_DocumentNumber(404);
    EXPECT_EQ(bench.ci.FNGetDocumentAsString(), 8);
    EXPECT_EQ(bench.ci.Get_StringForPrinting(), "before");
}

TEST(FsDocuments, RawTlvReadingGivesEachBlockAloneAndLeavesTheHexTwin) {
    sim::DeviceState state;
    sim::fillSampleArchive(state.fs);
    state.fs.tlvPortion = 16;
    const Bytes document = state.fs.documents[2].tlv;
    FsDocumentsBench bench(state);
    classic_interface& ci = bench.ci;
    ci.Set_TLVData({1, 2, 3});
    // The hex text is taken after TLVData is set and compared at the end, since neither the
    // request nor the block reads may change it.
    const std::string hexBefore = ci.Get_TLVDataHex();
    ci.Set_DocumentNumber(2);
    ASSERT_EQ(ci.FNRequestFiscalDocumentTLV(), 0);
    EXPECT_EQ(ci.Get_DocumentType(), 2);
    EXPECT_EQ(ci.Get_DataLength(), static_cast<std::int32_t>(document.size()));
    // The request announces type and length and empties TLVData, so the bytes 1, 2, 3 cannot be
    // mistaken for document content.
    EXPECT_TRUE(ci.Get_TLVData().empty());

    ASSERT_EQ(ci.FNReadFiscalDocumentTLV(), 0);
    EXPECT_EQ(ci.Get_TLVData(), Bytes(document.begin(), document.begin() + 16));
    ASSERT_EQ(ci.FNReadFiscalDocumentTLV(), 0);
    // A second read replaces the first block with bytes 16 to 31 instead of appending to it; a
    // caller who wants the whole document must join the blocks.
    EXPECT_EQ(ci.Get_TLVData(), Bytes(document.begin() + 16, document.begin() + 32));
    EXPECT_EQ(ci.Get_TLVDataHex(), hexBefore);
}

TEST(FsDocuments, RegistrationTlvChecksTheTagFirstThenSendsOneCommand) {
    sim::DeviceState state;
    sim::fillSampleArchive(state.fs);
    FsDocumentsBench bench(state);
    classic_interface& ci = bench.ci;
    // Both inputs are out of range at once, so the message shows which is checked first. The tag
    // has two bytes on the wire, making 65536 the first value that does not fit.
    ci.Set_TagNumber(65536);
    ci.Set_RegistrationNumber(256);
    EXPECT_EQ(ci.FNRequestRegistrationTLV(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TagNumber");
    ci.Set_TagNumber(1018);
    EXPECT_EQ(ci.FNRequestRegistrationTLV(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property RegistrationNumber");
    EXPECT_TRUE(bench.sent(0xFF0E).empty());

    ci.Set_RegistrationNumber(1);
    ASSERT_EQ(ci.FNRequestRegistrationTLV(), 0);
    // One byte of registration number, then the tag as two little-endian bytes: 1018 is 0x03FA,
    // giving 01 FA 03.
    EXPECT_EQ(bench.sent(0xFF0E), std::vector<Bytes>{concat({{1}, le(1018, 2)})});
    // The answer is kept as raw TLV, so the INN still has its two padding spaces here.
    EXPECT_EQ(ci.Get_TLVData(), sim::tlvText(1018, "7707083893  "));
}

TEST(FsDocuments, RegistrationResultsInShortAndLongForm) {
    sim::DeviceState state;
    sim::FsRegistration longForm;
    longForm.dateTime = {25, 6, 1, 9, 30};
    longForm.inn = "7707083894";
    longForm.taxCode = 3;
    longForm.workMode = 0x22;
    longForm.fdNumber = 30;
    longForm.fiscalMark = 0x90000000;
    longForm.longForm = true;
    longForm.workModeExt = 0x41;
    longForm.innOfd = "7704211201";
    longForm.extendedReasonCode = 0x10;
    // The default state must already hold a registration, as front() needs a non-empty list. That
    // entry is number 1, in short form; the long one added below becomes the latest.
    state.fs.registrations.front().reasonCode = 2;
    state.fs.registrations.push_back(longForm);
    FsDocumentsBench bench(state);
    classic_interface& ci = bench.ci;

    ci.Set_RegistrationNumber(1);
    ASSERT_EQ(ci.FNGetFiscalizationResultByNumber(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_Time(), localSeconds(2024, 5, 14, 10, 0));
    EXPECT_EQ(ci.Get_INN(), "7707083893");
    EXPECT_EQ(ci.Get_KKTRegistrationNumber(), "0000000001012345");
    EXPECT_EQ(ci.Get_RegistrationReasonCode(), 2);
    EXPECT_EQ(ci.Get_INNOFD(), "");
    EXPECT_EQ(ci.Get_WorkModeEx(), 0);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), std::to_string(0x12345678));

    // Without a number the method gives the latest registration, here the long form.
    ASSERT_EQ(ci.FNGetFiscalizationResult(), 0);
    EXPECT_EQ(ci.Get_Date(), localSeconds(2025, 6, 1, 9, 30));
    EXPECT_EQ(ci.Get_Time(), ci.Get_Date());
    EXPECT_EQ(ci.Get_INN(), "7707083894");
    EXPECT_EQ(ci.Get_TaxType(), 3);
    EXPECT_EQ(ci.Get_WorkMode(), 0x22);
    // The reason code 2 from the previous call must not linger: the long form has none, so the
    // property goes back to 0.
    EXPECT_EQ(ci.Get_RegistrationReasonCode(), 0);
    EXPECT_EQ(ci.Get_DocumentNumber(), 30u);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "2415919104");
    EXPECT_EQ(ci.Get_INNOFD(), "7704211201");
    EXPECT_EQ(ci.Get_WorkModeEx(), 0x41);
    EXPECT_EQ(ci.Get_RegistrationReasonCodeEx(), 0x10);

    ci.Set_RegistrationNumber(-1);
    EXPECT_EQ(ci.FNGetFiscalizationResultByNumber(), -9);
    // One request in the whole test: the refused number -1 added none.
    EXPECT_EQ(bench.sent(0xFF4C).size(), 1u);
}

TEST(FsDocuments, OfdTicketKeepsTheFiscalSignBytesAsTheyAre) {
    sim::DeviceState state;
    sim::FsTicket ticket;
    ticket.dateTime = {24, 12, 31, 23, 59};
    for (std::size_t i = 0; i < ticket.ofdFiscalSign.size(); ++i) {
        // The first byte is 0, so treating the sign as zero-terminated text would give an empty
        // string.
        ticket.ofdFiscalSign[i] = static_cast<std::uint8_t>(i * 15);
    }
    state.fs.tickets[6] = ticket;
    FsDocumentsBench bench(state);
    classic_interface& ci = bench.ci;
    ci.Set_DocumentNumber(6);
    ASSERT_EQ(ci.FNGetOFDTicketByDocNumber(), 0);
    EXPECT_EQ(ci.Get_Time(), localSeconds(2024, 12, 31, 23, 59));
    EXPECT_EQ(ci.Get_Date(), ci.Get_Time());
    const std::string sign = ci.Get_FiscalSignOFD();
    // The string is compared as unsigned bytes, its full length included, since char may be
    // signed.
    EXPECT_EQ(Bytes(sign.begin(), sign.end()),
              Bytes(ticket.ofdFiscalSign.begin(), ticket.ofdFiscalSign.end()));
    EXPECT_EQ(ci.Get_DocumentNumber(), 6u);
}

}  // namespace fs_documents_test
}  // namespace vestra
