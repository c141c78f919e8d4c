// Text lines, graphics lines, feeds, cuts and the framing of documents: the exact request bytes
// each body sends, and what it refuses unsent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"

namespace vestra {
namespace text_printing_test {

using test::Bytes;
using test::cat;
using test::invalidProperty;
using test::PrintingBench;
using test::Sent;
using test::text;
using test::zeros;
using Method = int (classic_interface::*)();
using Setup = std::function<void(classic_interface&)>;

// Each test lists its calls as Case rows, and run() plays them one by one: it forgets earlier
// requests, applies the row's properties, calls the method through its pointer and compares the
// result, the text and the commands sent. The rows of a table share one connected bench, so a
// property set by one row stays in force until a later row overwrites it, and moving rows can
// change what they send. A refused value pairs kOutOfRange with an empty command list. The
// cut-and-feed test connects anew for every row, since it also replaces the device's answers.
constexpr int kOutOfRange = -9;
// One code point of four UTF-8 bytes that cp1251 has no character for, so a text holding it can't
// be converted.
const std::string kEmoji = "\xF0\x9F\x98\x80";
const Bytes kReceipt{0x02};  // print flags: the receipt ribbon only

// Rows are filled by position, which is why the flag with a default stands last and can be
// omitted. A null `set` keeps the properties as they are, and an empty `description` leaves the
// text unchecked.
struct Case {
    const char* name;
    Setup set;
    Method method;
    int result;
    // The whole text, or a part of it when `descriptionPart` is set.
    std::string description;
    std::vector<Sent> sent;
    bool descriptionPart = false;
};

void run(PrintingBench& bench, const Case& c) {
    SCOPED_TRACE(c.name);
    bench.device.clearRequests();
    if (c.set) c.set(bench.ci);
    EXPECT_EQ((bench.ci.*c.method)(), c.result) << bench.ci.Get_ResultCodeDescription();
    if (c.descriptionPart) {
        // A partial match is enough for conversion failures: the row only pins that the text names
        // the property.
        EXPECT_NE(bench.ci.Get_ResultCodeDescription().find(c.description), std::string::npos)
            << bench.ci.Get_ResultCodeDescription();
    } else if (!c.description.empty()) {
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
    }
    // Compared for failed calls too, so an empty expected list proves that the value was refused
    // before anything went out. Only codes in kPrintingCodes count; other requests don't disturb
    // the comparison.
    EXPECT_EQ(bench.sent(), c.sent);
}

Setup printing(const std::string& s) {
    // The text is captured by value because the row runs long after the argument, often a
    // temporary, is gone.
    return [s](classic_interface& ci) { ci.Set_StringForPrinting(s); };
}

// LineData, SwapBytesMode and LineNumber 1; LineSwapBytes as given.
Setup line(const std::string& data, int swapMode, bool lineSwap = true, int count = 1) {
    // Captures copies, including the string behind the reference, for the same lifetime reason as
    // in printing().
    return [=](classic_interface& ci) {
        ci.Set_LineData(data);
        ci.Set_SwapBytesMode(swapMode);
        ci.Set_LineSwapBytes(lineSwap);
        ci.Set_LineNumber(count);
    };
}

// C5 on the simulated device: repeat count, print flags (capability bit 37), the line filled to
// its 72 bytes.
Sent c5(const Bytes& line) {
    // The count 1 goes as two bytes, low byte first, followed by the receipt flag 0x02. For a line
    // of {0x80} this gives 01 00 02 80 and then 71 zeros.
    Bytes data = cat({0x01, 0x00, 0x02}, line);
    data.resize(3 + 72, 0);
    return {0xC5, data};
}

// Short texts are padded with zeros to the field: 40 bytes for 0x17 and 0x2F, 20 for 0x12. "Чек"
// takes 3 cp1251 bytes, so 37 zeros follow. Longer texts may exceed the 40 bytes up to the
// device's limit, where 70 characters are cut to 64 without an error. Text that can't be
// converted, such as an emoji or a lone lead byte 0xD0, is refused instead of being sent in part.
TEST(TextPrinting, LinesGoOutAsTheirFieldsTake) {
    PrintingBench bench(test::plainDevice());
    const std::vector<Case> cases{
        {"empty line",
         printing(""),
         &classic_interface::PrintString,
         0,
         "No errors",
         {{0x17, cat(kReceipt, zeros(40))}}},
        {"70 characters",
         printing(std::string(70, 'x')),
         &classic_interface::PrintString,
         0,
         "",
         {{0x17, cat(kReceipt, text(std::string(64, 'x')))}}},
        {"cp1251",
         printing("Чек"),
         &classic_interface::PrintString,
         0,
         "",
         {{0x17, cat({0x02, 0xD7, 0xE5, 0xEA}, zeros(37))}}},
        {"emoji",
         printing("a" + kEmoji),
         &classic_interface::PrintString,
         kOutOfRange,
         "StringForPrinting",
         {},
         true},
        {"cut UTF-8",
         printing("ab\xD0"),
         &classic_interface::PrintWideString,
         kOutOfRange,
         "StringForPrinting",
         {},
         true},
        {"wide",
         printing("ab"),
         &classic_interface::PrintWideString,
         0,
         "",
         {{0x12, cat({0x02, 'a', 'b'}, zeros(18))}}},
        {"font 2",
         [](classic_interface& ci) {
             ci.Set_StringForPrinting("ab");
             // The font number travels as one byte between the print flags and the text.
             ci.Set_FontType(2);
         },
         &classic_interface::PrintStringWithFont,
         0,
         "",
         {{0x2F, cat({0x02, 0x02, 'a', 'b'}, zeros(38))}}},
        {"font 256",
         [](classic_interface& ci) {
             ci.Set_StringForPrinting("ab");
             // 256 is the first value that doesn't fit the font byte; cut to 8 bits it would
             // become font 0.
             ci.Set_FontType(256);
         },
         &classic_interface::PrintStringWithFont,
         kOutOfRange,
         invalidProperty("FontType"),
         {}},
        {"with the journal",
         [](classic_interface& ci) {
             // Clears the "ab" that the font rows left in the shared interface.
             ci.Set_StringForPrinting("");
             // The receipt ribbon is still on, so the journal's bit 0 joins bit 1 and the flags
             // become 0x03.
             ci.Set_UseJournalRibbon(true);
         },
         &classic_interface::PrintString,
         0,
         "",
         {{0x17, cat({0x03}, zeros(40))}}},
        {"all flags",
         [](classic_interface& ci) {
             // The journal flag from the row before has to be taken back, or bit 0 would show up
             // in the result. With both ribbons off, the four properties below account for 0xCC,
             // which is bits 2, 3, 6 and 7. The text is still the empty one set earlier.
             ci.Set_UseJournalRibbon(false);
             ci.Set_UseReceiptRibbon(false);
             ci.Set_UseSlipDocument(true);
             ci.Set_UseSlipCheck(true);
             ci.Set_CarryStrings(true);
             ci.Set_DelayedPrint(true);
         },
         &classic_interface::PrintString,
         0,
         "",
         {{0x17, cat({0xCC}, zeros(40))}}},
    };
    for (const auto& c : cases) run(bench, c);
}

// Swapping mirrors the bits inside a byte and keeps the byte order: 0x01 becomes 0x80, and {0x01,
// 0x03} becomes {0x80, 0xC0}. Mode 1 sends the bytes as they are even with LineSwapBytes on, while
// mode 2 lets LineSwapBytes decide. The count must fit 16 bits; 65537 would otherwise wrap to 1
// and look like a valid single line. Unlike text, a line of 73 bytes is refused, not cut to 72.
TEST(TextPrinting, GraphicsLinesFollowTheSwapModeAndTheDeviceWidth) {
    PrintingBench bench;
    const std::vector<Case> cases{
        {"swap mode 0", line("\x01", 0), &classic_interface::PrintLine, 0, "", {c5({0x80})}},
        {"swap mode 1", line("\x01", 1), &classic_interface::PrintLine, 0, "", {c5({0x01})}},
        {"mode 2, no swap",
         line("\x01", 2, false),
         &classic_interface::PrintLine,
         0,
         "",
         {c5({0x01})}},
        {"mode 2, swap",
         line("\x01\x03", 2, true),
         &classic_interface::PrintLine,
         0,
         "",
         {c5({0x80, 0xC0})}},
        {"swap mode 5",
         line("\x01", 5),
         &classic_interface::PrintLine,
         kOutOfRange,
         invalidProperty("SwapBytesMode"),
         {}},
        {"65537 times",
         line("\x01", 1, true, 65537),
         &classic_interface::PrintLine,
         kOutOfRange,
         invalidProperty("LineNumber"),
         {}},
        {"-1 times",
         line("\x01", 1, true, -1),
         &classic_interface::PrintLine,
         kOutOfRange,
         invalidProperty("LineNumber"),
         {}},
        {"the device's width",
         line(std::string(72, '\x0F'), 1),
         &classic_interface::PrintLine,
         0,
         "",
         {c5(Bytes(72, 0x0F))}},
        {"wider than the device",
         line(std::string(73, '\x0F'), 1),
         &classic_interface::PrintLine,
         kOutOfRange,
         invalidProperty("LineData"),
         {}},
    };
    for (const auto& c : cases) run(bench, c);
}

// The number is unsigned, so the row called "number -1" passes 0xFFFFFFFF.
Setup title(const std::string& name, std::uint32_t number) {
    return [=](classic_interface& ci) {
        ci.Set_DocumentName(name);
        ci.Set_DocumentNumber(number);
    };
}

// A title is a name of exactly 30 bytes and a 16-bit number, low byte first: 5 goes as 05 00. A
// longer name is cut to fit, but a number above 65535 is refused.
TEST(TextPrinting, DocumentsAndPaper) {
    PrintingBench bench;
    // Nine letters take nine cp1251 bytes, which leaves 21 zeros to fill the name field.
    const Bytes invoice{0xCD, 0xE0, 0xEA, 0xEB, 0xE0, 0xE4, 0xED, 0xE0, 0xFF};  // "Накладная"
    const std::vector<Case> cases{
        {"title",
         title("Накладная", 5),
         &classic_interface::PrintDocumentTitle,
         0,
         "",
         {{0x18, cat(cat(invoice, zeros(21)), {0x05, 0x00})}}},
        {"long title",
         title(std::string(31, 'T'), 65535),
         &classic_interface::PrintDocumentTitle,
         0,
         "",
         {{0x18, cat(text(std::string(30, 'T')), {0xFF, 0xFF})}}},
        {"number -1",
         title("T", 0xFFFFFFFF),
         &classic_interface::PrintDocumentTitle,
         kOutOfRange,
         invalidProperty("DocumentNumber"),
         {}},
        {"number 65536",
         title("T", 65536),
         &classic_interface::PrintDocumentTitle,
         kOutOfRange,
         invalidProperty("DocumentNumber"),
         {}},
        {"title emoji",
         title(kEmoji, 1),
         &classic_interface::PrintDocumentTitle,
         kOutOfRange,
         "DocumentName",
         {},
         true},
        {"finish 1",
         [](classic_interface& ci) {
             ci.Set_FinishDocumentMode(FinishDocumentMode::fdmTrailerEnabled);
         },
         &classic_interface::FinishDocument,
         0,
         "",
         {{0x53, {0x01}}}},
        {"finish 256",
         [](classic_interface& ci) { ci.Set_FinishDocumentMode(FinishDocumentMode{256}); },
         &classic_interface::FinishDocument,
         kOutOfRange,
         invalidProperty("FinishDocumentMode"),
         {}},
        {"finish -1",
         [](classic_interface& ci) { ci.Set_FinishDocumentMode(FinishDocumentMode{-1}); },
         &classic_interface::FinishDocument,
         kOutOfRange,
         invalidProperty("FinishDocumentMode"),
         {}},
        {"feed 5",
         [](classic_interface& ci) { ci.Set_StringQuantity(5); },
         &classic_interface::FeedDocument,
         0,
         "",
         {{0x29, {0x02, 0x05}}}},
        {"feed 256",
         [](classic_interface& ci) { ci.Set_StringQuantity(256); },
         &classic_interface::FeedDocument,
         kOutOfRange,
         invalidProperty("StringQuantity"),
         {}},
        {"cut", nullptr, &classic_interface::CutCheck, 0, "", {{0x25, {0x00}}}},
        {"partial cut",
         [](classic_interface& ci) { ci.Set_CutType(true); },
         &classic_interface::CutCheck,
         0,
         "",
         {{0x25, {0x01}}}},
        {"continue", nullptr, &classic_interface::ContinuePrint, 0, "", {{0xB0, {}}}},
        {"cliche", nullptr, &classic_interface::PrintCliche, 0, "", {{0x52, {}}}},
        {"trailer", nullptr, &classic_interface::PrintTrailer, 0, "", {{0x54, {}}}},
        {"begin", nullptr, &classic_interface::BeginDocument, 0, "", {{0xE2, {}}}},
        {"end", nullptr, &classic_interface::EndDocument, 0, "", {{0xE3, {}}}},
        {"repeat", nullptr, &classic_interface::RepeatDocument, 0, "", {{0x8C, {}}}},
    };
    // Rows without a setup depend on their place: "cut" expects a CutType nobody has set yet, and
    // "partial cut" leaves it true.
    for (const auto& c : cases) run(bench, c);
    // Run outside the table because it reads a property afterwards. No earlier row uses number 9,
    // so a value left by one of them can't satisfy the check.
    title("T", 9)(bench.ci);
    EXPECT_EQ(bench.ci.PrintDocumentTitle(), 0);
    EXPECT_EQ(bench.ci.Get_OpenDocumentNumber(), 9);
}

TEST(TextPrinting, AnswersCarryTheOperator) {
    PrintingBench bench;
    const std::vector<Method> methods{&classic_interface::PrintString,
                                      &classic_interface::PrintCliche, &classic_interface::CutCheck,
                                      &classic_interface::FeedDocument,
                                      &classic_interface::BeginDocument};
    // Incremented before each call, so the methods run with passwords 3 to 7. As each call expects
    // a different operator, a number left by the previous method fails the comparison.
    std::uint32_t password = 2;
    for (auto method : methods) {
        bench.ci.Set_Password(++password);
        ASSERT_EQ((bench.ci.*method)(), 0) << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.ci.Get_OperatorNumber(), static_cast<int>(password));
    }
}

// A `cutResult` of 0 keeps the simulator's own answer to the cut; another value replaces it.
struct CutFeed {
    const char* name;
    int feedLineCount;
    std::uint8_t cutResult;
    int result;
    std::vector<Sent> sent;
};

// After a successful cut the feed takes its count through StringQuantity, so that property is
// overwritten for a moment and must be restored on every way out. With 300 the cut has already
// gone out when the feed is refused, and a refused cut sends no feed at all.
TEST(TextPrinting, CutCheckPutsStringQuantityBackWhateverTheFeedDoes) {
    const std::vector<CutFeed> cases{
        {"feeds 3", 3, 0, 0, {{0x25, {0x00}}, {0x29, {0x02, 0x03}}}},
        {"feed count 300", 300, 0, kOutOfRange, {{0x25, {0x00}}}},
        {"refused cut", 3, sim::result::busyPrinting, sim::result::busyPrinting, {{0x25, {0x00}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per row keeps the overridden cut answer from reaching another row.
        PrintingBench bench;
        if (c.cutResult != 0) bench.device.overrideAnswer(0x25, sim::Answer{c.cutResult, {}});
        bench.ci.Set_FeedAfterCut(true);
        bench.ci.Set_FeedLineCount(c.feedLineCount);
        // 7 differs from both feed counts, so a value that wasn't restored is noticed.
        bench.ci.Set_StringQuantity(7);
        EXPECT_EQ(bench.ci.CutCheck(), c.result);
        // The text names StringQuantity although the bad number came from FeedLineCount, because
        // the feed checks the property it reads.
        if (c.result == kOutOfRange) {
            EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), invalidProperty("StringQuantity"));
        }
        EXPECT_EQ(bench.sent(), c.sent);
        EXPECT_EQ(bench.ci.Get_StringQuantity(), 7);
    }
}

}  // namespace text_printing_test
}  // namespace vestra
