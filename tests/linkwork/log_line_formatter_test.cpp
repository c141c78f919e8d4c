/*
 * Compares the hand-written line formatter with spdlog's pattern formatter, which serves as the
 * reference. The same messages go through both in the same order, and text and colour range must
 * agree. Order matters: the messages jump between seconds, days and back, so anything a formatter
 * keeps from one message to the next is put to the test.
 */
#include "linkwork/log_line_formatter.hpp"

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <chrono>
#include <string>
#include <vector>

#include "linkwork/logger.hpp"

namespace {

using Clock = spdlog::log_clock;
using std::chrono::milliseconds;

// Owns the strings, because a log_msg only refers to its logger name and text. The message must
// outlive the log_msg built from it.
struct Message {
    Clock::time_point time;
    std::size_t thread;
    std::string logger;
    spdlog::level::level_enum level;
    std::string payload;
};

// Every line, over a run of messages that moves between seconds and back, must be the pattern
// formatter's line for the same message, colour range included.
TEST(LogLineFormatter, WritesWhatThePatternFormatterWrites) {
    const Clock::time_point base = Clock::time_point(milliseconds(1797500000000));  // 2026-12-17
    const std::string name = fmt::format("{:<32}", "ProtocolV1_0x5604de8f15c0");
    const std::string longName = linkwork::fitLoggerName(std::string(40, 'n'));
    // The first two times share a second, the third starts the next one, and base + 5 ms goes
    // back. 86400000 ms is one day on, so the date changes too. Thread 4294967296 does not fit in
    // 32 bits, and -1500 ms checks the milliseconds of a time before the epoch. "{} {:X}" must
    // come out as plain text, not as a format.
    const std::vector<Message> messages = {
        {base, 17872, name, spdlog::level::debug, "-> 02 05 10 ** ** ** ** **"},
        {base + milliseconds(999), 1, name, spdlog::level::info, "open() true"},
        {base + milliseconds(1000), 0, name, spdlog::level::trace, ""},
        {base + milliseconds(1001), 4294967296u, longName, spdlog::level::warn, "ACK timeout"},
        {base + milliseconds(5), 17872, name, spdlog::level::err, "Короткий запрос состояния"},
        {base + milliseconds(86400000), 17872, "", spdlog::level::critical, "two\nlines"},
        {base + milliseconds(86400000 + 37), 17872, name, spdlog::level::off, "{} {:X}"},
        {Clock::time_point(milliseconds(0)), 3, name, spdlog::level::info, "epoch"},
        {Clock::time_point(milliseconds(-1500)), 3, name, spdlog::level::info, "before it"},
        {base + milliseconds(123), 17872, name, spdlog::level::debug, std::string(600, 'x')},
    };
    linkwork::LogLineFormatter formatter;
    spdlog::pattern_formatter reference(linkwork::kLogPattern, spdlog::pattern_time_type::local);
    for (const Message& m : messages) {
        SCOPED_TRACE(m.payload.substr(0, 40));
        spdlog::details::log_msg msg(m.time, spdlog::source_loc{}, m.logger, m.level, m.payload);
        msg.thread_id = m.thread;
        spdlog::memory_buf_t line;
        formatter.format(msg, line);
        // Taken before the reference runs, as it stores its own range in the same message.
        const std::size_t start = msg.color_range_start;
        const std::size_t end = msg.color_range_end;
        spdlog::memory_buf_t expected;
        reference.format(msg, expected);
        EXPECT_EQ(fmt::to_string(line), fmt::to_string(expected));
        EXPECT_EQ(start, msg.color_range_start);
        EXPECT_EQ(end, msg.color_range_end);
    }
    // A copy goes on from where the original stands.
    auto copy = formatter.clone();
    // The last message of the run was base + 123 ms, so this one falls in the same second and the
    // copy has to be right with whatever it took over.
    spdlog::details::log_msg msg(base, spdlog::source_loc{}, name, spdlog::level::info, "copy");
    spdlog::memory_buf_t line;
    copy->format(msg, line);
    spdlog::memory_buf_t expected;
    reference.format(msg, expected);
    EXPECT_EQ(fmt::to_string(line), fmt::to_string(expected));
}

}  // namespace
