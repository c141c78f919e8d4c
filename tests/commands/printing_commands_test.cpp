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
namespace {

using test::Bytes;
using test::concat;
using test::FacadeBench;
using test::MethodCase;
using test::Outcome;
using test::outcome;
using test::request;
using test::family::kProtocols;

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

const std::vector<MethodCase> kMethods{
    {"Beep", 0x13, [](auto& p) { return outcome(p.beep()); }, request(0x13), "", 1},
    {"BoldLine", 0x12, [](auto& p) { return outcome(p.printBoldLine(2, "abc")); },
     request(0x12, concat({2}, field("abc", 20))), "bold 2 abc", 1},
    {"BasicLine", 0x17, [](auto& p) { return outcome(p.printBasicLine(0x42, "abc")); },
     request(0x17, concat({0x42}, field("abc", 40))), "line 66 abc", 1},
    {"BasicLineOf64", 0x17, [](auto& p) { return outcome(p.printBasicLine(2, kLong64)); },
     request(0x17, concat({2}, field(kLong64, 0))), "line 2 " + kLong64, 1},
    {"BasicLineCyrillic", 0x17, [](auto& p) { return outcome(p.printBasicLine(2, kCyrillic)); },
     request(0x17, concat({2}, concat(kCyrillicCp1251, Bytes(34, 0)))),
     "line 2 \xCF\xF0\xE8\xE2\xE5\xF2", 1},
    {"EmptyBasicLine", 0x17, [](auto& p) { return outcome(p.printBasicLine(2, "")); },
     request(0x17, concat({2}, Bytes(40, 0))), "line 2 ", 1},
    {"LineWithFont", 0x2F, [](auto& p) { return outcome(p.printBasicLineWithFont(2, 3, "abc")); },
     request(0x2F, concat({2, 3}, field("abc", 40))), "font 2 3 abc", 1},
    {"DocumentHeader", 0x18,
     [](auto& p) { return outcome(p.printDocumentHeader("Invoice", 0x0102)); },
     request(0x18, concat(field("Invoice", 30), {0x02, 0x01})), "header Invoice 258", 3},
    {"DocumentHeaderOf30", 0x18,
     [](auto& p) { return outcome(p.printDocumentHeader(std::string(30, 'N'), 7)); },
     request(0x18, concat(field(std::string(30, 'N'), 30), {7, 0})),
     "header " + std::string(30, 'N') + " 7", 3},
    {"Test", 0x19, [](auto& p) { return outcome(p.test(10)); }, request(0x19, {10}), "test 10", 1},
    {"CutCheck", 0x25, [](auto& p) { return outcome(p.cutCheck(1)); }, request(0x25, {1}), "cut 1",
     1},
    {"OpenCashDrawer", 0x28, [](auto& p) { return outcome(p.openCashDrawer(0)); },
     request(0x28, {0}), "drawer 0", 1},
    {"FeedDocument", 0x29, [](auto& p) { return outcome(p.feedDocument(2, 5)); },
     request(0x29, {2, 5}), "feed 2 5", 1},
    {"FinishDocument", 0x53, [](auto& p) { return outcome(p.finishDocument(1)); },
     request(0x53, {1}), "finish 1", 1},
    {"InterruptTest", 0x2B, [](auto& p) { return outcome(p.interruptTest()); }, request(0x2B),
     "interrupt test", 1},
    {"PrintCliche", 0x52, [](auto& p) { return outcome(p.printCliche()); }, request(0x52), "cliche",
     1},
    {"PrintTrailer", 0x54, [](auto& p) { return outcome(p.printTrailer()); }, request(0x54),
     "trailer", 1},
    {"RepeatDocument", 0x8C, [](auto& p) { return outcome(p.repeatDocument()); }, request(0x8C),
     "repeat", 1},
    {"ContinuePrint", 0xB0, [](auto& p) { return outcome(p.continuePrint()); }, request(0xB0),
     "continue", 1},
    {"BeginDocument", 0xE2, [](auto& p) { return outcome(p.beginDocument()); }, request(0xE2),
     "begin document", 1},
    {"EndDocument", 0xE3, [](auto& p) { return outcome(p.endDocument()); }, request(0xE3),
     "end document", 1},
};

class PrintingMethod : public testing::TestWithParam<std::tuple<sim::Protocol, MethodCase>> {
  protected:
    sim::Protocol protocol() const { return std::get<0>(GetParam()); }
    const MethodCase& method() const { return std::get<1>(GetParam()); }

    FacadeBench bench{protocol()};
};

TEST_P(PrintingMethod, SendsItsRequestAndReadsTheAnswer) {
    bench.device.clearRequests();
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.code, method().code);
    EXPECT_EQ(r.operatorNumber, 1);
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw, method().raw);
    const auto state = bench.device.state();
    if (method().event.empty()) {
        EXPECT_TRUE(state.printerEvents.empty());
    } else {
        EXPECT_EQ(state.printerEvents, std::vector<std::string>{method().event});
    }
    if (method().code == 0x18) {
        EXPECT_EQ(r.documentNumber, state.lastDocumentNumber);
    }
    if (method().effect) {
        EXPECT_TRUE(method().effect(state));
    }
}

// The device refuses and sends field bytes anyway: none of them may reach the response.
TEST_P(PrintingMethod, NonZeroResultKeepsTheDefaults) {
    bench.device.overrideAnswer(method().code, sim::Answer{0x50, Bytes(8, 0xAA)});
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, 0x50);
    EXPECT_EQ(r.code, method().code);
    EXPECT_EQ(r.operatorNumber, 0);
    EXPECT_EQ(r.documentNumber, 0);
}

// An answer one byte shorter than its fixed layout fails with -9 and leaves the link usable.
TEST_P(PrintingMethod, ShortAnswerIsOutOfRange) {
    bench.device.overrideAnswer(method().code, sim::Answer{0, Bytes(method().fieldBytes - 1, 1)});
    try {
        method().call(*bench.printer);
        ADD_FAILURE() << "no exception";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    bench.device.clearOverrides();
    EXPECT_EQ(method().call(*bench.printer).error, 0);
}

TEST_P(PrintingMethod, DisconnectedFacadeAnswersMinusOneUnsent) {
    bench.printer->disconnect();
    bench.device.clearRequests();
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.code, method().code);
    EXPECT_TRUE(bench.device.requests().empty());
}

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
    struct FailingDevice : test::SerializerDevice {
        FailingDevice() : SerializerDevice({}) {}
        SerializerProperties getSerializerProperties() override {
            throw BadCommandResultException(0x33);
        }
    } device;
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

template <class Info>
std::string caseName(const Info& info) {
    return std::string(test::protocolLabel(std::get<0>(info.param))) + "_" +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Tcp, PrintingMethod,
                         testing::Combine(kProtocols, testing::ValuesIn(kMethods)),
                         [](const auto& info) { return caseName(info); });

INSTANTIATE_TEST_SUITE_P(Graphics, PrintingMethod,
                         testing::Combine(kProtocols,
                                          testing::ValuesIn(test::graphicsMethodCases())),
                         [](const auto& info) { return caseName(info); });

INSTANTIATE_TEST_SUITE_P(Tcp, LineText,
                         testing::Combine(kProtocols, testing::ValuesIn(kLineMethods)),
                         [](const auto& info) { return caseName(info); });

}  // namespace
}  // namespace vestra
