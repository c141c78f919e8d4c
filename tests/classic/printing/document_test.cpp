// A whole non-fiscal document through the classic interface, as the simulated printer saw it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"
#include "tests/support/bmp_writer.hpp"
#include "tests/support/temp_file.hpp"

namespace vestra {
namespace document_test {

using test::PrintingBench;

// Runs each step and stops at the first failure, naming it.
void print(classic_interface& ci,
           const std::vector<std::pair<const char*, int (classic_interface::*)()>>& steps) {
    // A failed ASSERT returns from this function alone; the caller goes on with its next list of
    // steps.
    for (const auto& [name, method] : steps) {
        ASSERT_EQ((ci.*method)(), 0) << name << ": " << ci.Get_ResultCodeDescription();
    }
}

// The calls share one set of properties, and a value stays until it is set again: FontType 2 of
// the font line would also be the font of the barcode text if it were not put back to 1. Keep the
// setters in front of the call that reads them.
void printDocument(classic_interface& ci, const std::string& picture) {
    ci.Set_DocumentName("Delivery note");
    ci.Set_DocumentNumber(12);
    ci.Set_StringForPrinting("Line in font 1");
    print(ci, {{"begin", &classic_interface::BeginDocument},
               {"title", &classic_interface::PrintDocumentTitle},
               {"line", &classic_interface::PrintString}});

    ci.Set_StringForPrinting("Line in font 2");
    ci.Set_FontType(2);
    print(ci, {{"font line", &classic_interface::PrintStringWithFont}});

    ci.Set_BarCode("4600000000001");
    ci.Set_BarcodeType(0);
    ci.Set_BarWidth(2);
    ci.Set_LineNumber(40);
    ci.Set_PrintBarcodeText(1);
    ci.Set_FontType(1);
    print(ci, {{"barcode line", &classic_interface::PrintBarcodeLine}});

    ci.Set_BarCode("https://example.test/receipt?id=12");
    ci.Set_BarcodeType(3);
    ci.Set_BlockNumber(0);
    ci.Set_BarcodeParameter1(4);
    print(ci, {{"2d barcode", &classic_interface::LoadAndPrint2DBarcode}});

    // LoadImage leaves the loaded range in FirstLineNumber and LastLineNumber, and Draw prints
    // that range, so no last line is set here. The picture of five lines gives 1 to 5.
    ci.Set_FileName(picture);
    ci.Set_FirstLineNumber(1);
    ci.Set_CenterImage(true);
    print(ci, {{"picture", &classic_interface::LoadImage}, {"draw", &classic_interface::Draw}});

    ci.Set_FeedAfterCut(true);
    ci.Set_FeedLineCount(4);
    print(ci, {{"cut", &classic_interface::CutCheck},
               {"end", &classic_interface::EndDocument},
               {"wait", &classic_interface::WaitForPrinting}});
}

TEST(Document, ANonFiscalDocumentPrintsInOrder) {
    const test::TempFile picture(test::makeBmp(40, 5, [](std::uint32_t x, std::uint32_t y) {
        return (x + y) % 2 ? test::kBlack : test::kWhite;
    }));
    PrintingBench bench;
    printDocument(bench.ci, picture.path);
    // WaitForPrinting leaves no entry. The text under the bars is a font line of its own, and
    // FeedAfterCut puts the feed of 4 lines behind the cut. The 2D barcode has length 34, the size
    // of its text, and starts at block 0.
    const std::vector<std::string> golden{
        "begin document",
        "header Delivery note 12",
        "line 2 Line in font 1",
        "font 2 2 Line in font 2",
        "barcode line 40 2 72 bytes",
        "font 2 1                  4600000000001                  ",
        "2d barcode 3 34 0 4 0 0 0 0 1",
        "graphics 1 5 2",
        "cut 0",
        "feed 2 4",
        "end document",
    };
    EXPECT_EQ(bench.events(), golden);
    // What the printed 2D barcode and picture came from.
    const sim::DeviceState state = bench.device.state();
    // These 34 bytes fit in one block of 64, so block 0 holds the whole text.
    const std::string url = "https://example.test/receipt?id=12";
    EXPECT_EQ(state.uploadedBlocks.at(0), std::vector<std::uint8_t>(url.begin(), url.end()));
    ASSERT_EQ(state.graphicsLines.size(), 2u);  // groups from lines 1 and 4
    EXPECT_EQ(state.graphicsLines.begin()->first, 1);
    EXPECT_EQ(state.graphicsLines.rbegin()->first, 4);
}

// The events are not compared here: the test passes if the steps succeed after Connect with
// AutoEoD switched on.
TEST(Document, PrintsBesideTheOfdExchangeThread) {
    const test::TempFile picture(test::makeBmp(8, 4, [](auto, auto) { return test::kBlack; }));
    PrintingBench bench;
    bench.ci.Set_AutoEoD(true);
    ASSERT_EQ(bench.ci.Connect(), 0) << bench.ci.Get_ResultCodeDescription();
    printDocument(bench.ci, picture.path);
}

}  // namespace document_test
}  // namespace vestra
