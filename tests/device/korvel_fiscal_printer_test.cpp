// The device object over the simulator: creation, passwords, reconnection, operations, error
// texts and text alignment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "linkwork/io_layer.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"
#include "tests/device/device_bench.hpp"

namespace vestra {
namespace {

using test::DeviceBench;
using Keys = std::vector<std::uint16_t>;

// Drives the printer object through a bench whose simulated device records the requests it
// receives. The tests judge a call twice: by what it returns or throws, and by which requests
// reached the device, so an unwanted query fails a test as surely as a wrong value. The bench
// starts with no link, so a test that needs one either calls connect on the facade or turns
// automatic reconnection on. Where a test counts requests after some preparation, it clears the
// recorded ones first, and the list then holds just the calls being measured.
TEST(DeviceObject, CreationSendsNothingAndRegistersWithTheProtocol) {
    DeviceBench bench;
    KorvelFiscalPrinter& device = *bench.printer;
    EXPECT_EQ(device.getUserType(), DeviceContext::kSysAdmin);
    EXPECT_FALSE(device.getAutoReconnect());
    EXPECT_EQ(device.getDuration(), std::chrono::milliseconds(1000));
    EXPECT_EQ(device.getIntSetting(), 3);
    EXPECT_EQ(device.getByteSetting(), 1);
    EXPECT_EQ(device.getPassword(), 1);
    EXPECT_EQ(device.getSysAdminPassword(), 30);
    EXPECT_EQ(device.getDeviceKind(), 2);
    PrinterProtocol& protocol = device.getNative().getProtocol();
    EXPECT_FALSE(protocol.isConnected());
    EXPECT_EQ(protocol.getDevice(), &device);
    EXPECT_EQ(protocol.getTimeout(), 3000);
    EXPECT_TRUE(bench.device.requests().empty());
    // Creation must not even open the TCP connection, which an empty request list alone would not
    // show.
    EXPECT_EQ(bench.tcp.acceptedCount(), 0u);
}

// The default device object sits on the facade's built-in serial link and opens nothing.
TEST(DeviceObject, DefaultDeviceIsRegisteredAndClosed) {
    // The last argument 0 leaves a VESTRA_LOG_PATH that is already in the environment untouched;
    // /dev/null applies where there is none.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    KorvelFiscalPrinter device;
    PrinterProtocol& protocol = device.getNative().getProtocol();
    EXPECT_EQ(protocol.getDevice(), &device);
    EXPECT_FALSE(protocol.isConnected());
    EXPECT_TRUE(protocol.ioLayer().hasOption("baudrate"));
    // With no link and reconnection off by default, a command reports -1 in its result and does
    // not throw.
    EXPECT_EQ(device.getNative().readShortStatus().error, -1);
}

TEST(DeviceObject, AFacadeThatOutlivesTheDeviceForgetsIt) {
    DeviceBench bench;
    // This second owner keeps the facade and its protocol alive after the device is gone. The
    // protocol holds a plain pointer back to the device, so the device has to clear it on
    // destruction or it would dangle.
    std::shared_ptr<NativeFiscalPrinter> facade = bench.printer->getNativeShared();
    bench.printer.reset();
    EXPECT_EQ(facade->getProtocol().getDevice(), nullptr);
}

TEST(DeviceObject, UnusableUriGivesADeviceThatCannotConnect) {
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    auto device = createDevice("not a uri");
    // A bad URI does not make creation throw. The failure shows later, as -1 from connect and from
    // each command tried.
    EXPECT_EQ(device->getNative().connect().error, -1);
    EXPECT_EQ(device->getNative().readShortStatus().error, -1);
}

TEST(DeviceObject, ReconnectsBeforeACommandOnlyWhenAsked) {
    DeviceBench bench;
    KorvelFiscalPrinter& device = *bench.printer;
    EXPECT_EQ(device.getNative().readShortStatus().error, -1);
    device.setAutoReconnect(true);
    EXPECT_EQ(device.getNative().readShortStatus().error, 0);
    // Dropping the link by hand does not switch reconnection off: the next command opens it again.
    // The same drop after setAutoReconnect(false) leaves the following command at -1.
    device.getNative().disconnect();
    EXPECT_EQ(device.getNative().readShortStatus().error, 0);
    device.setAutoReconnect(false);
    device.getNative().disconnect();
    EXPECT_EQ(device.getNative().readShortStatus().error, -1);
}

// The user type is derived from comparing the password with the administrator's: equal gives
// kSysAdmin, different gives kOperator. Each setter re-evaluates this and passes the resulting
// password on to the facade, so the order of the calls below matters.
TEST(DeviceObject, PasswordsDecideTheUserTypeAndTheFacadePassword) {
    DeviceBench bench;
    KorvelFiscalPrinter& device = *bench.printer;
    NativeFiscalPrinter& facade = device.getNative();

    device.setPassword(5);
    EXPECT_EQ(device.getUserType(), DeviceContext::kOperator);
    EXPECT_EQ(facade.getPassword(), 5u);
    EXPECT_EQ(device.getCurrentPassword(), 5);

    device.setPassword(30);  // the administrator's password
    EXPECT_EQ(device.getUserType(), DeviceContext::kSysAdmin);
    EXPECT_EQ(facade.getPassword(), 30u);

    // A user type set by hand is replaced at once by the one the passwords give.
    device.setUserType(DeviceContext::kTaxInspector);
    EXPECT_EQ(device.getUserType(), DeviceContext::kSysAdmin);

    // The same value again still re-applies it.
    facade.setPassword(77);
    device.setPassword(30);
    EXPECT_EQ(facade.getPassword(), 30u);

    // Moving the administrator's password from 30 to 29 changes the user type without touching the
    // current password: 30 no longer matches, so the same number now counts as the operator's.
    device.setSysAdminPassword(29);
    EXPECT_EQ(device.getUserType(), DeviceContext::kOperator);
    EXPECT_EQ(facade.getPassword(), 30u);  // now the operator's password
    device.setTaxPassword(9);
    EXPECT_EQ(device.getPasswordFor(DeviceContext::kTaxInspector), 9);
    EXPECT_EQ(device.getPasswordFor(DeviceContext::kSysAdmin), 29);
    // A user type that is not known, such as 7, falls back to the operator's password, here the 30
    // set above.
    EXPECT_EQ(device.getPasswordFor(7), 30);
}

// A device limit of 256 or more is used as it stands, while a smaller one gives a frame of 254,
// even when the device reports just 100. The bytes already in the stream are then taken off: with
// three written, a limit of 512 leaves 509 and a limit of 255 leaves 251.
TEST(DeviceObject, FreeFrameSpaceCountsFromTheDeviceLimit) {
    struct Case {
        std::uint16_t maxCmdLength;
        std::int64_t frame;
    };
    for (const Case& c : std::vector<Case>{{256, 256}, {512, 512}, {255, 254}, {100, 254}}) {
        SCOPED_TRACE(c.maxCmdLength);
        sim::DeviceState state;
        state.wide.maxCmdLength = c.maxCmdLength;
        DeviceBench bench(state);
        // The limit is held by the device and the bench is not connected yet, so the link has to
        // open by itself for the limit to be learnt.
        bench.printer->setAutoReconnect(true);
        ByteStream stream(16);
        stream.reset();
        stream.write("\x02\x05\x10", 3);
        EXPECT_EQ(bench.printer->getFreeFrameSpace(stream), c.frame - 3);
    }
}

TEST(DeviceObject, PlainTransferSwitchesDeviceAndFraming) {
    DeviceBench bench;
    bench.printer->getNative().connect();
    bench.printer->setPlainTransferMode(true);
    // The cast to a reference throws std::bad_cast if the bench's default link is not protocol V1,
    // which ends the test here instead of going on with a null pointer.
    auto& v1 = dynamic_cast<ProtocolV1&>(bench.printer->getNative().getProtocol());
    EXPECT_TRUE(v1.isPlainTransfer());
    EXPECT_TRUE(bench.device.state().plainTransfer);
    // A normal exchange after the switch proves that both ends agree on the framing. If one side
    // had changed alone, the checks on the flags could pass while commands failed.
    EXPECT_EQ(bench.printer->getNative().readShortStatus().error, 0);
    bench.printer->setPlainTransferMode(false);
    EXPECT_FALSE(v1.isPlainTransfer());
    EXPECT_EQ(bench.printer->getNative().readShortStatus().error, 0);
}

// Both refusals depend on the kind of link, not on the device: plain transfer needs protocol V1,
// and a speed change needs serial io, which this bench does not use. They come before any request,
// so the missing connection plays no part.
TEST(DeviceObject, OperationsRefusedByTheLinkKind) {
    DeviceBench v2(sim::DeviceState{}, sim::Protocol::V2);
    try {
        v2.printer->setPlainTransferMode(true);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), 51);
        EXPECT_STREQ(e.what(), "switch to plain transfer only allowed for protocol v1");
    }
    try {
        v2.printer->setBaudrate(115200, 1000);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), 51);
        EXPECT_STREQ(e.what(), "only valid with serial io");
    }
    EXPECT_TRUE(v2.device.requests().empty());
}

// The OFD configuration is kept by the device object's service; stopping a service that never
// ran sends nothing.
TEST(DeviceObject, KeepsTheOfdConfiguration) {
    DeviceBench bench;
    KorvelFiscalPrinter& d = *bench.printer;
    d.stopOfdExchange();
    FDOSenderConfig config{"ofd.example", 7777, 5000, true, 30};
    d.setOfdConfig(config);
    EXPECT_EQ(d.getOfdConfig().host, "ofd.example");
    EXPECT_TRUE(d.getOfdConfig().valid);
    EXPECT_TRUE(bench.device.requests().empty());
}

// Bit 23 of the device flags selects the source. With it set, 0x10 is asked and the submode
// decides; without it, 0xD1 is asked and printerState decides, where 0 means printing. The probe
// field names the one request each case may send.
TEST(DeviceObject, IsPrintingReadsThePrinterStateOrTheShortStatus) {
    struct Case {
        const char* name;
        std::function<void(sim::DeviceSimulator&)> prepare;
        bool kindOne;
        bool printing;
        std::uint16_t probe;
    };
    const std::vector<Case> cases{
        {"idle", [](sim::DeviceSimulator&) {}, false, false, 0xD1},
        {"busy",
         [](sim::DeviceSimulator& d) {
             d.updateState([](sim::DeviceState& s) { s.printerState = 0; });
         },
         false, true, 0xD1},
        {"notSupported",
         [](sim::DeviceSimulator& d) {
             // An answer of 0x37 to 0xD1 is taken as "not printing" and does not throw, unlike the
             // 0x33 at the end of this test.
             d.overrideAnswer(0xD1, sim::Answer{0x37, {}});
         },
         false, false, 0xD1},
        {"kindOneIdle", [](sim::DeviceSimulator&) {}, true, false, 0x10},
        {"kindOnePrinting",
         [](sim::DeviceSimulator& d) { d.updateState([](sim::DeviceState& s) { s.submode = 2; }); },
         true, true, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state = test::classicState();
        if (c.kindOne) state.wide.flags |= 1ULL << 23;
        DeviceBench bench(state);
        bench.printer->getNative().connect();
        // Reads the properties before the requests are cleared. Otherwise the query that finds bit
        // 23 would appear among the requests and break the comparison with a single probe.
        bench.printer->getDeviceProperties();
        c.prepare(bench.device);
        bench.device.clearRequests();
        EXPECT_EQ(bench.printer->isPrinting(), c.printing);
        EXPECT_EQ(bench.requestKeys(), Keys{c.probe});
    }
    DeviceBench refused(test::classicState());
    refused.printer->getNative().connect();
    refused.device.overrideAnswer(0xD1, sim::Answer{0x33, {}});
    // A refusal other than the tolerated one must reach the caller, or a failing device would look
    // idle.
    EXPECT_THROW(refused.printer->isPrinting(), BadCommandResultException);
}

TEST(DeviceObject, WaitPrintDoneAsksOnceWhenIdleAndGivesUpOnAStuckPrinter) {
    DeviceBench bench;
    bench.printer->getNative().connect();
    bench.device.clearRequests();
    EXPECT_EQ(bench.printer->waitPrintDone(), 0);
    EXPECT_EQ(bench.requestKeys(), Keys{0x10});

    // Nothing in the simulator moves submode 5 on, so the wait can end only through its 300 ms
    // limit, which gives -50.
    bench.device.updateState([](sim::DeviceState& s) { s.submode = 5; });
    EXPECT_EQ(bench.printer->waitPrintDone(std::chrono::milliseconds(300)), -50);

    bench.printer->getNative().disconnect();
    // A missing link ends the wait with -1, kept apart from the -50 of a timeout.
    EXPECT_EQ(bench.printer->waitPrintDone(), -1);
}

TEST(DeviceObject, ErrorDescriptionsFromTheDeviceAreAskedOnceAndCached) {
    sim::DeviceState state = test::classicState();
    state.errorTexts[0x01] = "\xCE\xF8\xE8\xE1\xEA\xE0";  // cp1251
    DeviceBench bench(state);
    KorvelFiscalPrinter& device = *bench.printer;
    device.getNative().connect();

    // Negative codes do not come from the device, so the catalogue answers them and no request is
    // sent.
    EXPECT_EQ(device.getErrorDescription(-1), errorText(-1, getLanguage()));
    EXPECT_TRUE(bench.device.requests().empty());

    const std::string utf8 = "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0";
    EXPECT_EQ(device.getErrorDescription(1), utf8);
    EXPECT_EQ(device.getErrorDescription(1), utf8);
    // 257 is 0x101, whose low byte is 1. The request carries just that byte, so the text is the
    // same, but the cache goes by the whole code: three calls send two requests, one for 1 and one
    // for 257.
    EXPECT_EQ(device.getErrorDescription(257), utf8);
    EXPECT_EQ(bench.requestKeys(), (Keys{0x6B, 0x6B}));
    EXPECT_EQ(bench.device.requests()[1].raw, (std::vector<std::uint8_t>{0x6B, 0x01}));

    // The device has no text for 0x22: the catalogue's, and the device is asked again next time.
    bench.device.clearRequests();
    EXPECT_EQ(device.getErrorDescription(0x22), errorText(0x22, getLanguage()));
    // The catalogue's text is not cached for a code the device could not describe, hence the
    // second 0x6B.
    EXPECT_EQ(device.getErrorDescription(0x22), errorText(0x22, getLanguage()));
    EXPECT_EQ(bench.requestKeys(), (Keys{0x6B, 0x6B}));

    // A lost link: the catalogue's text, no exception.
    device.getNative().disconnect();
    EXPECT_EQ(device.getErrorDescription(0x33), errorText(0x33, getLanguage()));
}

TEST(DeviceObject, ErrorDescriptionsOfADeviceThatCannotDescribe) {
    sim::DeviceState state = test::classicState();
    state.wide.flags = 0;  // no bit 36
    DeviceBench bench(state);
    bench.printer->getNative().connect();
    // Loads the flags ahead of the measurement, so that the lookup below can see that bit 36 is
    // clear without sending anything.
    bench.printer->getDeviceProperties();
    bench.device.clearRequests();
    EXPECT_EQ(bench.printer->getErrorDescription(0x33), errorText(0x33, getLanguage()));
    EXPECT_TRUE(bench.device.requests().empty());
}

// Font 2 is 60 dots wide with characters of 6, so a line takes 10. "abcde" leaves 5 spaces: 1 puts
// them behind the text, 3 in front, and 2 splits them with the odd one behind, 2 and 3. Other
// values, here 0 and 9, return the text unpadded.
TEST(DeviceObject, AlignTextToAFontLine) {
    sim::DeviceState state = test::classicState();
    state.fonts = {sim::FontInfo{120, 12, 24}, sim::FontInfo{60, 6, 8}};  // 10 characters each
    DeviceBench bench(state);
    bench.printer->setAutoReconnect(true);
    struct Case {
        int alignment;
        const char* aligned;
    };
    for (const Case& c : std::vector<Case>{
             {0, "abcde"}, {1, "abcde     "}, {2, "  abcde   "}, {3, "     abcde"}, {9, "abcde"}}) {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(bench.printer->alignText("abcde", c.alignment, 2), c.aligned);
    }
    // Fonts are numbered from 1, so with two fonts both 0 and 3 are out of range.
    EXPECT_THROW(bench.printer->alignText("abcde", 1, 0), OutOfRangeException);
    EXPECT_THROW(bench.printer->alignText("abcde", 1, 3), OutOfRangeException);
    // Eleven characters do not fit a line of 10; the text is refused, not cut.
    EXPECT_THROW(bench.printer->alignText("abcdefghijk", 1, 1), OutOfRangeException);
}

// Fonts with more than 255 characters per line pad to their full width.
TEST(DeviceObject, AlignTextToAWideFontLine) {
    sim::DeviceState state = test::classicState();
    state.fonts = {sim::FontInfo{256, 1, 8}, sim::FontInfo{300, 1, 8}, sim::FontInfo{65535, 1, 8}};
    DeviceBench bench(state);
    bench.printer->setAutoReconnect(true);
    // These widths catch a count squeezed into one byte: 256 would become 0 and 300 would become
    // 44. The character past the full width must still be refused.
    for (const std::size_t width : {256u, 300u, 65535u}) {
        SCOPED_TRACE(width);
        const std::uint8_t font = width == 256 ? 1 : width == 300 ? 2 : 3;
        EXPECT_EQ(bench.printer->alignText("abc", 3, font), std::string(width - 3, ' ') + "abc");
        EXPECT_EQ(bench.printer->alignText("abc", 1, font).size(), width);
        EXPECT_THROW(bench.printer->alignText(std::string(width + 1, 'x'), 1, font),
                     OutOfRangeException);
    }
}

}  // namespace
}  // namespace vestra
