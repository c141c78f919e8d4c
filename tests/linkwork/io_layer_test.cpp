/*
 * Checks the transport base class without a real device: a scripted subclass plays back partial
 * transfers, failures and delays, and the tests compare results, byte counts and log lines. Each
 * low-level transfer takes one step from the front of the script, so a test lays out the steps
 * before it calls the transport. The public read() and write() need an open transport and leave
 * trace lines, while the read loops are also driven on a transport that was never opened. Trace
 * tests capture the process-wide log and usually clear it after open(), which writes lines of its
 * own.
 */
#include "linkwork/io_layer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "linkwork/logger.hpp"
#include "tests/linkwork/log_capture.hpp"

namespace {

using linkwork::ConstBuffer;
using linkwork::MutableBuffer;
using linkwork_test::LogCapture;

// A transport whose partial transfers follow a script: each step moves the given bytes (a read
// delivers them, a write accepts that many), or fails when `fail` is set.
struct Step {
    // For a write only the size counts: it says how many bytes are accepted, and the values are
    // ignored.
    std::vector<std::uint8_t> bytes;
    bool fail = false;
    int sleepMs = 0;  // lets the steady clock move past a zero timeout
};

// Raises the protected transfer loops to public so that tests can call them directly, and counts
// the doOpen() and doClose() calls that get through the base class.
class ScriptIo : public linkwork::IoLayer {
  public:
    // Merging and tracing are passed in, so each test picks both itself. The logger name carries
    // no object address, which lets the tests find the lines under the fixed prefix "ScriptIo".
    ScriptIo(bool merge, bool traceEnabled)
        : IoLayer(linkwork::getLogger(name()), merge, traceEnabled) {}

    static std::string name() { return "ScriptIo"; }

    using IoLayer::readAll;
    using IoLayer::readAllBuffers;
    using IoLayer::readSomeBuffers;
    using IoLayer::writeAllBuffers;
    using IoLayer::writeSomeBuffers;

    // One step is used up per transfer, whatever length was asked for.
    std::deque<Step> script;
    std::vector<std::uint8_t> written;
    int opens = 0;
    int closes = 0;
    bool openResult = true;

  protected:
    bool doOpen() override {
        ++opens;
        return openResult;
    }
    void doClose() override { ++closes; }

    std::int64_t readSome(std::uint8_t* data, std::size_t length) override {
        Step step = next();
        if (step.fail) return -1;
        // A step larger than the request is cut, and the rest is lost because the step has already
        // left the script: three scripted bytes read into a two-byte buffer deliver two.
        const std::size_t n = std::min(length, step.bytes.size());
        std::copy_n(step.bytes.begin(), n, data);
        return static_cast<std::int64_t>(n);
    }
    // Records the caller's bytes, not the script's. With take(3) and a four-byte request, the
    // first three bytes are appended to `written` and 3 is returned, so the caller has to send the
    // fourth again.
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override {
        Step step = next();
        if (step.fail) return -1;
        const std::size_t n = std::min(length, step.bytes.size());
        written.insert(written.end(), data, data + n);
        return static_cast<std::int64_t>(n);
    }

  private:
    Step next() {
        // An exhausted script counts as a failure, not as zero bytes, so a loop that asks once too
        // often ends at once instead of running until its timeout.
        if (script.empty()) return Step{{}, true};
        Step step = script.front();
        script.pop_front();
        // The sleep comes before the transfer returns, so the caller's next look at the clock
        // already sees the time gone.
        if (step.sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(step.sleepMs));
        return step;
    }
};

Step take(std::size_t n) { return Step{std::vector<std::uint8_t>(n, 0), false}; }

TEST(IoLayer, TimeoutDefaultsAndNegativeIsZero) {
    ScriptIo io(false, true);
    EXPECT_EQ(io.getTimeout(), 10000);
    io.setTimeout(-5);
    EXPECT_EQ(io.getTimeout(), 0);
    io.setTimeout(250);
    EXPECT_EQ(io.getTimeout(), 250);
    // ScriptIo overrides none of these, so the values are the base class defaults for a transport
    // without options or a receive buffer to clear.
    EXPECT_FALSE(io.hasOption("baudrate"));
    EXPECT_EQ(io.getOption("baudrate"), 0);
    EXPECT_FALSE(io.supportsPlainTransfer());
    EXPECT_FALSE(io.clearReceiveBuffer());
}

TEST(IoLayer, OpenAndCloseLogOnlyOnChange) {
    LogCapture capture;
    ScriptIo io(false, true);
    io.setTimeout(1234);
    // Closing a transport that was never opened must neither reach doClose() nor log. The exact
    // list of three lines below would show a stray "close()".
    io.close();
    EXPECT_EQ(io.closes, 0);
    ASSERT_TRUE(io.open());
    ASSERT_TRUE(io.open());
    EXPECT_EQ(io.opens, 1);
    io.close();
    io.close();
    EXPECT_EQ(io.closes, 1);
    EXPECT_FALSE(io.isOpen());
    // The timeout line comes from open(), not from setTimeout(), so it shows the value in force at
    // the moment of opening. The second open() and second close() add nothing.
    EXPECT_EQ(capture.textsOf("ScriptIo"),
              (std::vector<std::string>{"IO timeout = 1234ms", "open() true", "close()"}));

    capture.clear();
    io.openResult = false;
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    auto lines = capture.linesOf("ScriptIo");
    // A failed open still logs the timeout first. Only the result line is raised to a warning.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "open() false");
    EXPECT_EQ(lines[1].level, spdlog::level::warn);
}

TEST(IoLayer, TransfersOnClosedTransportAreRefusedWithoutTrace) {
    LogCapture capture;
    ScriptIo io(false, true);
    std::array<std::uint8_t, 4> buf{};
    EXPECT_EQ(io.read(buf.data(), buf.size()), -1);
    EXPECT_EQ(io.write(buf.data(), buf.size()), -1);
    const auto lines = capture.linesOf("ScriptIo");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "read() called, but IO closed");
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_EQ(lines[1].text, "write() called, but IO closed");
}

// readAll over one block: completion, failure and the deadline.
TEST(IoLayer, ReadAllLoop) {
    struct Case {
        const char* name;
        // Zero makes the deadline pass during the first step that sleeps 2 ms, so no case has to
        // wait for long.
        std::int64_t timeoutMs;
        std::vector<Step> script;
        std::size_t length;
        bool ok;
        std::size_t count;
    };
    // A transfer of zero bytes is no error: 2 + 0 + 3 completes a request for 5. With timeout 0, a
    // step that brings one byte after 2 ms ends the loop with count 1, although the script still
    // holds two bytes. Completion is judged before the deadline, so three late bytes out of three
    // still succeed.
    const std::vector<Case> cases = {
        {"pieces complete", 1000, {take(2), take(0), take(3)}, 5, true, 5},
        {"failure keeps count", 1000, {take(2), Step{{}, true}}, 5, false, 2},
        {"zero length", 0, {}, 0, true, 0},
        {"zeros until the deadline", 0, {Step{{}, false, 2}, Step{{}, false, 2}}, 3, false, 0},
        {"deadline after some bytes", 0, {Step{{0}, false, 2}, take(2)}, 3, false, 1},
        // The last bytes came after the deadline: the transfer did complete.
        {"completes after deadline", 0, {Step{{0, 0, 0}, false, 2}}, 3, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport stays closed: readAll() works straight on readSome(), so the refusal in
        // the public read() does not apply.
        ScriptIo io(false, true);
        io.setTimeout(c.timeoutMs);
        io.script.assign(c.script.begin(), c.script.end());
        std::vector<std::uint8_t> buf(c.length);
        // Starts at a value that no case expects, so a path that forgets to set the count fails,
        // the zero-length one included.
        std::size_t count = 99;
        EXPECT_EQ(io.readAll(buf.data(), buf.size(), count), c.ok);
        EXPECT_EQ(count, c.count);
    }
}

// The caller's buffers are filled only once the whole length has arrived. With 5 bytes wanted and
// a failure after 3, the count reports 3 while both arrays keep their 0xEE filling.
TEST(IoLayer, BufferSequenceReadAllFillsInOrderOrLeavesBuffersUntouched) {
    ScriptIo io(false, true);
    std::array<std::uint8_t, 2> a{0xEE, 0xEE};
    std::array<std::uint8_t, 3> b{0xEE, 0xEE, 0xEE};
    const std::array<MutableBuffer, 2> seq{MutableBuffer{a.data(), a.size()},
                                           MutableBuffer{b.data(), b.size()}};
    std::size_t count = 0;

    io.script = {Step{{1, 2, 3}}, Step{{}, true}};
    EXPECT_FALSE(io.readAllBuffers(seq, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(a, (std::array<std::uint8_t, 2>{0xEE, 0xEE}));
    EXPECT_EQ(b, (std::array<std::uint8_t, 3>{0xEE, 0xEE, 0xEE}));

    io.script = {Step{{1, 2, 3}}, Step{{4, 5}}};
    EXPECT_TRUE(io.readAllBuffers(seq, count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(a, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(b, (std::array<std::uint8_t, 3>{3, 4, 5}));

    // A single partial read may spread over buffers: of 7, 8, 9 the first two fill `a` and the
    // third lands in b[0]. b[1] keeps the 4 of the previous read, as nothing beyond the received
    // bytes is touched.
    io.script = {Step{{7, 8, 9}}};
    EXPECT_EQ(io.readSomeBuffers(seq), 3);
    EXPECT_EQ(a, (std::array<std::uint8_t, 2>{7, 8}));
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(b[1], 4);
}

TEST(IoLayer, BufferSequenceWritesGatherAndWriteAllGoesThroughWrite) {
    LogCapture capture;
    ScriptIo io(false, true);
    const std::array<std::uint8_t, 2> a{1, 2};
    const std::array<std::uint8_t, 2> b{3, 4};
    const std::array<ConstBuffer, 2> seq{ConstBuffer{a.data(), a.size()},
                                         ConstBuffer{b.data(), b.size()}};
    // One step is enough only if both buffers go out in a single transfer. Sending them one by one
    // would return 2 for the first.
    io.script = {Step{{0, 0, 0, 0}}};
    EXPECT_EQ(io.writeSomeBuffers(seq), 4);
    EXPECT_EQ(io.written, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Closed: each step is refused by write().
    std::size_t count = 9;
    EXPECT_FALSE(io.writeAllBuffers(seq, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(capture.textsOf("ScriptIo").back(), "write() called, but IO closed");

    ASSERT_TRUE(io.open());
    // Drops the refusal and the lines of open(), so that only the transfer lines are compared.
    capture.clear();
    io.written.clear();
    // The four bytes go out as 3 + 1. The second transfer must resume at the byte 4, and each one
    // leaves its own trace line because merging is off.
    io.script = {take(3), take(1)};
    EXPECT_TRUE(io.writeAllBuffers(seq, count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(io.written, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(capture.textsOf("ScriptIo"), (std::vector<std::string>{"-> 01 02 03", "-> 04"}));
}

// One action on the transport and the trace lines it must leave.
struct TraceAction {
    bool read;
    std::vector<std::uint8_t> bytes;  // what the transfer moves
    bool fail = false;
    // Asking for more than `bytes` holds makes the transfer incomplete, for example one byte
    // delivered for a request of four.
    std::size_t requested = 0;  // 0: the size of `bytes`
    std::vector<std::string> expected;
};

// Runs the actions on one transport, so text held back by merging carries over from one action to
// the next. Each action gets a fresh one-step script and must cause exactly its expected lines.
void runTrace(bool merge, const std::vector<TraceAction>& actions) {
    LogCapture capture;
    ScriptIo io(merge, true);
    ASSERT_TRUE(io.open());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& a = actions[i];
        // Cleared for each action, so a held line is credited to the action that pushes it out,
        // not to the one that moved the bytes.
        capture.clear();
        io.script = {Step{a.bytes, a.fail}};
        // The buffer starts as zeros. A write therefore traces as 00 whatever `bytes` holds, while
        // a read shows the scripted values.
        std::vector<std::uint8_t> buf(a.requested ? a.requested : a.bytes.size());
        if (a.read) {
            io.read(buf.data(), buf.size());
        } else {
            io.write(buf.data(), buf.size());
        }
        EXPECT_EQ(capture.textsOf("ScriptIo"), a.expected);
    }
}

TEST(IoTrace, EveryTransferIsOneLineWhenNotMerged) {
    runTrace(false, {
                        {true, {0x01, 0x02, 0x03}, false, 0, {"<- 01 02 03"}},
                        {true, {}, true, 4, {"<- FAIL"}},
                        {true, {0x06}, false, 4, {"<- 06"}},
                        {false, {0x02, 0x0A, 0xFC}, false, 0, {"-> 00 00 00"}},
                    });
}

// A complete transfer is written at once, an incomplete one is held. Reads of 2 out of 6 and 1 out
// of 4 bytes join into "<- 06 07 08", which appears only when the next write starts. Failures are
// held the same way: the failed write shows up one action later, ahead of the line of the read
// that follows it.
TEST(IoTrace, IncompleteTransfersAreMergedUntilTheOtherDirection) {
    runTrace(true, {
                       {false, {0x05}, false, 0, {"-> 00"}},
                       {true, {0x06, 0x07}, false, 6, {}},
                       {true, {0x08}, false, 4, {}},
                       {false, {0x09}, false, 0, {"<- 06 07 08", "-> 00"}},
                       {true, {}, true, 2, {}},
                       {false, {}, true, 2, {"<- FAIL"}},
                       {true, {0x01}, false, 0, {"-> FAIL", "<- 01"}},
                   });
}

TEST(IoTrace, ReadExactlyOfNothingTracesThePrefixAlone) {
    LogCapture capture;
    ScriptIo io(false, true);
    std::uint8_t none = 0;
    // Succeeds on a closed transport with an empty script, so no transfer was attempted:
    // readSome() would have failed. The prefix stands without a trailing blank.
    EXPECT_TRUE(io.readExactly(&none, 0));
    EXPECT_EQ(capture.textsOf("ScriptIo"), (std::vector<std::string>{"<-"}));
}

// Tracing has two separate switches, the constructor flag and the logger's level. Either alone
// must silence the transfer lines, while the lines of open() and close() still come through at
// info.
TEST(IoTrace, NothingIsTracedWhenDisabledOrAboveDebug) {
    LogCapture capture;
    ScriptIo disabled(false, false);
    ScriptIo quiet(false, true);
    quiet.setLogLevel(spdlog::level::info);
    for (ScriptIo* io : {&disabled, &quiet}) {
        ASSERT_TRUE(io->open());
        io->script = {Step{{1, 2}}};
        std::array<std::uint8_t, 2> buf{};
        EXPECT_EQ(io->read(buf.data(), buf.size()), 2);
        io->close();
    }
    for (const auto& text : capture.textsOf("ScriptIo")) {
        EXPECT_EQ(text.find("<-"), std::string::npos) << text;
    }
    EXPECT_EQ(capture.textsOf("ScriptIo").size(), 6u);  // timeout, open and close lines of each
}

TEST(IoTrace, HexText) {
    const std::uint8_t bytes[] = {0x02, 0x0A, 0xFC, 0x00, 0xFF};
    EXPECT_EQ(linkwork::traceHex(bytes, 3), "02 0A FC");
    EXPECT_EQ(linkwork::traceHex(bytes, 1), "02");
    EXPECT_EQ(linkwork::traceHex(bytes, 0), "");
    // A mark is an offset and a length: {1, 2} hides the bytes at 1 and 2. A mark that runs past
    // the end, such as {4, 9} over five bytes, is cut to the data.
    EXPECT_EQ(linkwork::traceHex(bytes, 5, {{1, 2}}), "02 ** ** 00 FF");
    EXPECT_EQ(linkwork::traceHex(bytes, 5, {{0, 1}, {4, 9}}), "** 0A FC 00 **");
    // The last argument is the position of the first byte within the whole frame. With 2, the
    // bytes shown are numbers 2 and 3, so the mark {3, 2} hides just the second.
    EXPECT_EQ(linkwork::traceHex(bytes, 2, {{3, 2}}, 2), "02 **");
}

// The password after a command code never shows, also when the frame goes out in pieces.
TEST(IoTrace, SecretBytesAreMaskedAcrossPartialWrites) {
    LogCapture capture;
    ScriptIo io(false, true);
    ASSERT_TRUE(io.open());
    const std::vector<std::uint8_t> frame = {0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};
    // Offset 3, length 4 covers 1E 00 00 00 and leaves the final 0B visible. The marks count from
    // the start of the frame, not of each write, so the second piece of four has its first three
    // bytes masked.
    io.setWriteSecrets({{3, 4}});
    io.script = {take(4), take(4)};
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const auto n = io.write(frame.data() + sent, frame.size() - sent);
        ASSERT_GT(n, 0);
        sent += static_cast<std::size_t>(n);
    }
    // The marks lapse once the secret has gone out: the next frame shows in full.
    io.script = {take(2)};
    io.write(frame.data() + 3, 2);
    // A failed write moves nothing, so the marks stay where they were.
    io.setWriteSecrets({{1, 1}});
    io.script = {Step{{}, true}, take(2)};
    io.write(frame.data(), 2);
    io.write(frame.data(), 2);
    // 8 bytes of the frame, 2 in clear and 2 after the failure. The failed write adds none.
    EXPECT_EQ(io.written.size(), 12u);
    EXPECT_EQ(capture.textsOf("ScriptIo"),
              (std::vector<std::string>{"IO timeout = 10000ms", "open() true", "-> 02 05 10 **",
                                        "-> ** ** ** 0B", "-> 1E 00", "-> FAIL", "-> 02 **"}));
}

TEST(IoTrace, WriteExactlyMasksSecretsInMergedText) {
    LogCapture capture;
    ScriptIo io(true, true);
    ASSERT_TRUE(io.open());
    capture.clear();
    const std::vector<std::uint8_t> frame = {0x10, 0x1E, 0x00, 0x00, 0x00};
    io.setWriteSecrets({{1, 4}});
    // Two of five bytes go out before the failure. The held text must already be masked when the
    // next read pushes it out, and the failure adds nothing to it here.
    io.script = {take(2), Step{{}, true}};
    EXPECT_FALSE(io.writeExactly(frame.data(), frame.size()));
    io.script = {Step{{0x01}}};
    std::uint8_t b = 0;
    io.read(&b, 1);
    EXPECT_EQ(capture.textsOf("ScriptIo"), (std::vector<std::string>{"-> 10 **", "<- 01"}));
}

}  // namespace
