// The lines one short status leaves in the log output with every log switch on, byte for byte as
// a log file receives them, in V1 and V2 over TCP to the simulator.
#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "linkwork/driver_log_flags.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace vestra {
namespace exchange_log_lines_test {

// What one log line is made of, and the line as the log output's formatter writes it next to
// the line spdlog's own pattern formatter makes of the same message.
struct Written {
    std::string logger;
    spdlog::level::level_enum level;
    std::string text;
    std::string line;
    std::string reference;
};

// A sink that keeps the lines in memory. It formats each message twice, with the log output's own
// formatter and with spdlog's, so a test can compare the two for the same message and the same
// timestamp.
class FileLines : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // The reference uses the shared pattern and local time. A different time zone setting would
    // make the two lines disagree.
    FileLines() : reference_(linkwork::kLogPattern, spdlog::pattern_time_type::local) {
        set_formatter(linkwork::makeLogFormatter());
    }

    // Takes the base sink's mutex and returns a copy, so the caller can go through the lines
    // without holding the lock.
    std::vector<Written> written() {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

  protected:
    // base_sink calls this with mutex_ already held, so it must not lock it again.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        spdlog::memory_buf_t reference;
        reference_.format(msg, reference);
        // The logger name and payload are views that need not outlive this call, so they are
        // copied into strings.
        written_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                            std::string(msg.payload.data(), msg.payload.size()),
                            fmt::to_string(line), fmt::to_string(reference)});
    }
    void flush_() override {}

  private:
    spdlog::pattern_formatter reference_;
    std::vector<Written> written_;
};

// Shortens and pads a name to the fixed logger column, left-aligned, because the loggers carry
// their names in that form and the test compares them for equality.
std::string padded(const std::string& name) {
    return fmt::format("{:<{}}", linkwork::fitLoggerName(name), linkwork::kLoggerNameWidth);
}

// The command's elapsed time may be 1 ms on a slow run; everything else must match exactly.
std::string withoutTimes(const std::string& text) {
    // Both patterns keep the words around the number, so only the milliseconds are masked: "took
    // 0ms" and "took 1ms" both become "took Nms". They are static to be compiled once.
    static const std::regex took("took [0-9]+ms");
    static const std::regex average("exec time: [0-9]+ms");
    return std::regex_replace(std::regex_replace(text, took, "took Nms"), average,
                              "exec time: Nms");
}

struct Case {
    sim::Protocol protocol;
    const char* protocolClass;
    std::vector<std::pair<bool, std::string>> lines;  // (from the transport, text)
};

TEST(ExchangeLogLines, ShortStatusWritesTheSameLinesInTheSameOrder) {
    // The expected list contains lines from different switches, so the four low bits must all be
    // set; with one off, some lines would be missing.
    if ((g_logFlags & 0x0F) != 0x0F) GTEST_SKIP() << "needs every log switch on";
    // Shared by both cases, since the protocol version changes the transport lines but not the
    // command summary.
    const std::string commandLine =
        "command 10 (Короткий запрос состояния) return code: 0 execution took Nms";
    // In V1, length 05 covers the code and four password bytes; the fifth masked byte is the check
    // byte. The answer's 22 is the XOR of its length and data. In V2, length 07 also counts the
    // two id bytes, and six masked bytes are the password and a two-byte check. The V2 answer
    // takes three reads: marker, length with id, then the rest.
    const Case cases[] = {
        {sim::Protocol::V1,
         "ProtocolV1",
         {{true, "-> 02 05 10 ** ** ** ** **"},
          {true, "<- 06 02 10 10 00 01 00 00 04 00 00 FF D8 00 00 00 00 00 00 22"},
          {true, "-> 06"},
          {false, commandLine},
          {false, "commands total: 1, succeed: 1, failed: 0, avg. exec time: Nms"}}},
        // The connect's synchronisation counts as the first command.
        {sim::Protocol::V2,
         "ProtocolV2",
         {{true, "-> 8F 07 00 01 00 10 ** ** ** ** ** **"},
          {true, "<- 8F"},
          {true, "<- 12 00 01 00"},
          {true, "<- 10 00 01 00 00 04 00 00 FF D8 00 00 00 00 00 00 1C 49"},
          {false, commandLine},
          {false, "commands total: 2, succeed: 2, failed: 0, avg. exec time: Nms"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocolClass);
        sim::DeviceSimulator device;
        sim::TcpFrontEnd tcp(device, c.protocol);
        // Makes the simulator send its reply in one piece, so the V1 acknowledgement 06 and the
        // frame after it appear on a single line.
        tcp.setOneWrite(true);
        auto io = std::make_unique<linkwork::TcpSocketIO>("127.0.0.1", tcp.port());
        // The logger name is derived from the object's address, so it is taken before the pointer
        // is moved into the protocol. The move keeps the object where it is, and the name stays
        // right.
        const std::string ioName = padded(linkwork::objectLoggerName("TcpSocketIO", io.get()));
        io->setTimeout(3000);
        std::unique_ptr<PrinterProtocol> protocol;
        if (c.protocol == sim::Protocol::V1) {
            protocol = std::make_unique<ProtocolV1>(std::move(io));
        } else {
            protocol = std::make_unique<ProtocolV2>(std::move(io));
        }
        // Taken here for the same reason, before the printer takes over the protocol.
        const std::string protocolName =
            padded(linkwork::objectLoggerName(c.protocolClass, protocol.get()));
        protocol->setTimeout(3000);
        NativeFiscalPrinter printer(std::move(protocol), false);
        ASSERT_EQ(printer.connect().error, 0);

        // Attached after connect, so the connection's own traffic stays out of the list, and
        // removed right after the status so that nothing later gets in.
        auto sink = std::make_shared<FileLines>();
        linkwork::getDistSink()->add_sink(sink);
        const auto status = printer.readShortStatus();
        linkwork::getDistSink()->remove_sink(sink);
        EXPECT_EQ(status.error, 0);

        const auto written = sink->written();
        std::vector<std::string> got;
        for (const Written& w : written) {
            // Replaces the address-based names with short labels that are the same on every run. A
            // line from an unexpected logger keeps its own name and so fails the comparison.
            got.push_back((w.logger == ioName         ? "io "
                           : w.logger == protocolName ? "protocol "
                                                      : w.logger) +
                          withoutTimes(w.text));
            EXPECT_EQ(w.level, spdlog::level::debug) << w.text;
            // The log output's formatter must produce exactly what spdlog's pattern formatter
            // does, padding and timestamp included.
            EXPECT_EQ(w.line, w.reference);
        }
        std::vector<std::string> expected;
        for (const auto& [fromIo, text] : c.lines) {
            expected.push_back((fromIo ? "io " : "protocol ") + text);
        }
        EXPECT_EQ(got, expected);
    }
}

}  // namespace exchange_log_lines_test
}  // namespace vestra
