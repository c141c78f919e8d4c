// Printing commands: what each facade method puts on the wire, what the simulated printer did
// and answered, over TCP in V1 and V2; the device-dependent text limit of the line commands;
// and the line and title texts cut to the device width or refused.
#include "commands/printing_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/commands/printer_method_case.hpp"
#include "tests/commands/serializer_device.hpp"

namespace vestra {
namespace printing_commands_test {

using test::FacadeBench;
using test::outcome;
using test::printed;
using test::request;
using namespace test::family;

// `text` as a field of `width` bytes, zero-filled.
Bytes field(const std::string& text, std::size_t width) {
    Bytes bytes(text.begin(), text.end());
    if (bytes.size() < width) bytes.resize(width, 0);
    return bytes;
}

const std::string kLong64(64, 'x');
// "Привет" in UTF-8; its cp1251 form is CF F0 E8 E2 E5 F2.
const std::string kCyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
const Bytes kCyrillicCp1251{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};

// Every printing method: the printer answers and prints, refuses with field bytes sent along,
// and answers again after a short answer.
const test::family::DeviceSetup kPrinter{.refusal = {0x50, Bytes(8, 0xAA)}, .deviceAnswers = true};

const std::vector<MethodCase> kMethods = withSetup(
    {
        {"Beep", 0x13, 1, [](auto& p) { return outcome(p.beep()); }, request(0x13), printed("")},
        {"BoldLine", 0x12, 1, [](auto& p) { return outcome(p.printBoldLine(2, "abc")); },
         request(0x12, concat({2}, field("abc", 20))), printed("bold 2 abc")},
        {"BasicLine", 0x17, 1, [](auto& p) { return outcome(p.printBasicLine(0x42, "abc")); },
         request(0x17, concat({0x42}, field("abc", 40))), printed("line 66 abc")},
        {"BasicLineOf64", 0x17, 1, [](auto& p) { return outcome(p.printBasicLine(2, kLong64)); },
         request(0x17, concat({2}, field(kLong64, 0))), printed("line 2 " + kLong64)},
        {"BasicLineCyrillic", 0x17, 1,
         [](auto& p) { return outcome(p.printBasicLine(2, kCyrillic)); },
         request(0x17, concat({2}, concat(kCyrillicCp1251, Bytes(34, 0)))),
         printed("line 2 \xCF\xF0\xE8\xE2\xE5\xF2")},
        {"EmptyBasicLine", 0x17, 1, [](auto& p) { return outcome(p.printBasicLine(2, "")); },
         request(0x17, concat({2}, Bytes(40, 0))), printed("line 2 ")},
        {"LineWithFont", 0x2F, 1,
         [](auto& p) { return outcome(p.printBasicLineWithFont(2, 3, "abc")); },
         request(0x2F, concat({2, 3}, field("abc", 40))), printed("font 2 3 abc")},
        {"DocumentHeader", 0x18, 3,
         [](auto& p) { return outcome(p.printDocumentHeader("Invoice", 0x0102)); },
         request(0x18, concat(field("Invoice", 30), {0x02, 0x01})), printed("header Invoice 258")},
        {"DocumentHeaderOf30", 0x18, 3,
         [](auto& p) { return outcome(p.printDocumentHeader(std::string(30, 'N'), 7)); },
         request(0x18, concat(field(std::string(30, 'N'), 30), {7, 0})),
         printed("header " + std::string(30, 'N') + " 7")},
        {"Test", 0x19, 1, [](auto& p) { return outcome(p.test(10)); }, request(0x19, {10}),
         printed("test 10")},
        {"CutCheck", 0x25, 1, [](auto& p) { return outcome(p.cutCheck(1)); }, request(0x25, {1}),
         printed("cut 1")},
        {"OpenCashDrawer", 0x28, 1, [](auto& p) { return outcome(p.openCashDrawer(0)); },
         request(0x28, {0}), printed("drawer 0")},
        {"FeedDocument", 0x29, 1, [](auto& p) { return outcome(p.feedDocument(2, 5)); },
         request(0x29, {2, 5}), printed("feed 2 5")},
        {"FinishDocument", 0x53, 1, [](auto& p) { return outcome(p.finishDocument(1)); },
         request(0x53, {1}), printed("finish 1")},
        {"InterruptTest", 0x2B, 1, [](auto& p) { return outcome(p.interruptTest()); },
         request(0x2B), printed("interrupt test")},
        {"PrintCliche", 0x52, 1, [](auto& p) { return outcome(p.printCliche()); }, request(0x52),
         printed("cliche")},
        {"PrintTrailer", 0x54, 1, [](auto& p) { return outcome(p.printTrailer()); }, request(0x54),
         printed("trailer")},
        {"RepeatDocument", 0x8C, 1, [](auto& p) { return outcome(p.repeatDocument()); },
         request(0x8C), printed("repeat")},
        {"ContinuePrint", 0xB0, 1, [](auto& p) { return outcome(p.continuePrint()); },
         request(0xB0), printed("continue")},
        {"BeginDocument", 0xE2, 1, [](auto& p) { return outcome(p.beginDocument()); },
         request(0xE2), printed("begin document")},
        {"EndDocument", 0xE3, 1, [](auto& p) { return outcome(p.endDocument()); }, request(0xE3),
         printed("end document")},
    },
    kPrinter);

// The graphics family's rows run against the same printer.
std::vector<MethodCase> graphicsRows() { return withSetup(test::graphicsMethodCases(), kPrinter); }

// ---- Texts that do not fit ------------------------------------------------------------------

// One text method called with a text, and the command code it sends.
struct TextCase {
    const char* name;
    std::function<Outcome(NativeFiscalPrinter&, const std::string&)> call;
    std::size_t leading;  // bytes between the password and the text
};

const std::vector<TextCase> kLineMethods{
    {"BoldLine", [](auto& p, const auto& t) { return outcome(p.printBoldLine(2, t)); }, 1},
    {"BasicLine", [](auto& p, const auto& t) { return outcome(p.printBasicLine(2, t)); }, 1},
    {"LineWithFont",
     [](auto& p, const auto& t) { return outcome(p.printBasicLineWithFont(2, 1, t)); }, 2},
};

class LineText : public testing::TestWithParam<std::tuple<sim::Protocol, TextCase>> {
  protected:
    sim::Protocol protocol() const { return std::get<0>(GetParam()); }
    const TextCase& method() const { return std::get<1>(GetParam()); }

    // The text that reached the printer, or nothing when no request was sent.
    std::optional<std::size_t> sentTextBytes() {
        const auto sent = bench.device.requests();
        if (sent.empty()) return std::nullopt;
        return sent.back().raw.size() - 5 - method().leading;
    }

    FacadeBench bench{protocol()};
};

// Without a device object the limit is 64 bytes: a longer line prints its first 64, counted
// in the device's code page; a text without a cp1251 form is refused, never sent blank.
TEST_P(LineText, CutTo64OrRefused) {
    std::string cyrillic70;  // 140 bytes of UTF-8, 70 of cp1251
    for (int i = 0; i < 70; ++i) cyrillic70 += "\xD0\xB1";
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> sent;  // the text bytes the printer got; none: refused
    };
    const std::vector<Case> cases{
        {"64 fit", std::string(64, 'a'), std::string(64, 'a')},
        {"65 cut", std::string(65, 'a'), std::string(64, 'a')},
        {"100 cut", std::string(36, 'x') + std::string(64, 'y'),
         std::string(36, 'x') + std::string(28, 'y')},
        {"cut after conversion", cyrillic70, std::string(64, '\xE1')},
        {"no cp1251 form", std::string(70, 'a') + "\xF0\x9F\x98\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        if (!c.sent) {
            EXPECT_THROW(method().call(*bench.printer, c.text), OutOfRangeException);
            EXPECT_EQ(sentTextBytes(), std::nullopt);
            continue;
        }
        EXPECT_EQ(method().call(*bench.printer, c.text).error, 0);
        const auto sent = bench.device.requests();
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& raw = sent[0].raw;
        EXPECT_EQ(std::string(raw.begin() + 5 + method().leading, raw.end()), *c.sent);
    }
}

TEST_P(LineText, TextWithoutDeviceFormIsRefusedUnsent) {
    bench.device.clearRequests();
    EXPECT_THROW(method().call(*bench.printer, "emoji \xF0\x9F\x98\x80"), OutOfRangeException);
    EXPECT_EQ(sentTextBytes(), std::nullopt);
}

// With capability bit 23 the text may fill the frame: 254 less the frame head (2 bytes in V1,
// 4 in V2) and the command bytes before the text. Without the bit, 64 stays.
TEST_P(LineText, FreeFrameSpaceOnDevicesWithBit23) {
    const std::size_t head = protocol() == sim::Protocol::V1 ? 2 : 4;
    const std::size_t free = 254 - head - 5 - method().leading;
    struct Case {
        std::uint64_t flags;
        std::size_t max;
    };
    for (const Case& c : {Case{1ULL << 23, free}, Case{0, 64}}) {
        SCOPED_TRACE(c.flags);
        SerializerProperties properties;
        properties.flags = c.flags;
        properties.maxCmdLength = 200;  // below 256: the frame's 254 holds
        test::SerializerDevice device(properties);
        bench.printer->getProtocol().setDevice(&device);
        bench.device.clearRequests();
        EXPECT_EQ(method().call(*bench.printer, std::string(c.max, 'a')).error, 0);
        EXPECT_EQ(sentTextBytes(), c.max);
        bench.device.clearRequests();
        EXPECT_EQ(method().call(*bench.printer, std::string(c.max + 1, 'a')).error, 0);
        EXPECT_EQ(sentTextBytes(), c.max);
        bench.printer->getProtocol().setDevice(nullptr);
    }
}

// A device whose properties cannot be loaded ends the line command with the loader's code.
TEST_P(LineText, PropertiesThatCannotBeLoadedEndTheCommandUnsent) {
    test::SerializerDevice device{{}};
    device.failure = 0x33;
    bench.printer->getProtocol().setDevice(&device);
    bench.device.clearRequests();
    EXPECT_EQ(method().call(*bench.printer, "abc").error, 0x33);
    EXPECT_EQ(sentTextBytes(), std::nullopt);
    bench.printer->getProtocol().setDevice(nullptr);
}

// The title is a field of exactly 30 cp1251 bytes: cut at 30, zero-filled to 30.
TEST(DocumentHeader, NameCutOrPaddedTo30Bytes) {
    std::string cyrillic30;  // 60 bytes of UTF-8
    for (int i = 0; i < 30; ++i) cyrillic30 += "\xD0\xB0";
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> field;  // none: refused unsent
    };
    const std::vector<Case> cases{
        {"30 Cyrillic letters fit", cyrillic30, std::string(30, '\xE0')},
        {"31 Cyrillic letters cut", cyrillic30 + "\xD0\xB1", std::string(30, '\xE0')},
        {"40 bytes cut", std::string(30, 'N') + std::string(10, 'x'), std::string(30, 'N')},
        {"short padded", "Z", "Z" + std::string(29, '\0')},
        {"no cp1251 form", "\xE4\xB8\xAD", std::nullopt},
    };
    FacadeBench bench(sim::Protocol::V1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        if (!c.field) {
            EXPECT_THROW(bench.printer->printDocumentHeader(c.title, 1), OutOfRangeException);
            EXPECT_TRUE(bench.device.requests().empty());
            continue;
        }
        EXPECT_EQ(bench.printer->printDocumentHeader(c.title, 0x0201).error, 0);
        const auto sent = bench.device.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].raw,
                  concat(concat({0x18, 1, 0, 0, 0}, Bytes(c.field->begin(), c.field->end())),
                         {0x01, 0x02}));
    }
}

// The serialisers alone, with no protocol: the defaults hold.
TEST(LineSerializer, WithoutProtocolInfoTheLimitIs64) {
    Bytes buffer;
    ByteStream stream(buffer);
    stream.reset();
    PrintBoldLineCommand(1, 0, std::string(64, 'z')).serialize(stream, nullptr);
    EXPECT_EQ(stream.endPosition(), 6u + 64u);
    ProtocolInfo info;  // no device
    stream.reset();
    PrintBoldLineCommand(1, 0, std::string(65, 'z')).serialize(stream, &info);
    EXPECT_EQ(stream.endPosition(), 6u + 64u);
}

VESTRA_FAMILY_ACCEPTED(Printing, kMethods);
VESTRA_FAMILY_METHODS(Printing, kMethods);

VESTRA_FAMILY_ACCEPTED(Graphics, graphicsRows());
VESTRA_FAMILY_METHODS(Graphics, graphicsRows());

INSTANTIATE_TEST_SUITE_P(Tcp, LineText,
                         testing::Combine(kProtocols, testing::ValuesIn(kLineMethods)),
                         protocolCaseName);

}  // namespace printing_commands_test
}  // namespace vestra
