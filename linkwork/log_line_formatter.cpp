/*
 * Formats a log message into one line, keeping the text of the last second and the last thread
 * number so that a run of messages converts them once. format renews each cache when its key
 * changes, works out the line's exact length and copies the parts into place; formatSlowly takes
 * over when the milliseconds do not fit three digits. The caches change without a lock, so one
 * object must not format on two threads at once.
 */
#include "linkwork/log_line_formatter.hpp"

#include <spdlog/details/fmt_helper.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace linkwork {
namespace {

namespace helper = spdlog::details::fmt_helper;

void append(spdlog::memory_buf_t& dest, std::string_view text) {
    dest.append(text.data(), text.data() + text.size());
}

}  // namespace

// Second 0 counts as already kept, so a message within it skips localtime and prints the all-zero
// time, 1900-01-00 00:00:00.
LogLineFormatter::LogLineFormatter() { keepSecond(); }

// "[YYYY-mm-dd HH:MM:SS." of the kept time, made by the pattern formatter's own helpers so that
// even out-of-range fields come out the same.
void LogLineFormatter::keepSecond() {
    spdlog::memory_buf_t text;
    text.push_back('[');
    helper::append_int(time_.tm_year + 1900, text);
    text.push_back('-');
    helper::pad2(time_.tm_mon + 1, text);
    text.push_back('-');
    helper::pad2(time_.tm_mday, text);
    text.push_back(' ');
    helper::pad2(time_.tm_hour, text);
    text.push_back(':');
    helper::pad2(time_.tm_min, text);
    text.push_back(':');
    helper::pad2(time_.tm_sec, text);
    text.push_back('.');
    // Usually 21 characters; the bound keeps odd field values from running past the array.
    secondLength_ = std::min(text.size(), sizeof secondText_);
    std::memcpy(secondText_, text.data(), secondLength_);
}

void LogLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    const auto sinceEpoch = msg.time.time_since_epoch();
    const auto second = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    if (second != second_) {
        time_ = spdlog::details::os::localtime(spdlog::log_clock::to_time_t(msg.time));
        second_ = second;
        keepSecond();
    }
    // Both casts round toward zero: a time of -1500 ms has second -1 and remainder -500, which
    // turns into a huge unsigned number and so meets the test below.
    const auto millis = static_cast<std::uint32_t>(
        (std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch) -
         std::chrono::duration_cast<std::chrono::milliseconds>(second))
            .count());
    if (millis >= 1000) {
        // Only before 1970: the pattern formatter's long form, by its own helpers.
        formatSlowly(msg, millis, dest);
        return;
    }
    // The length test forces the first conversion, since thread_ starts at 0 and could equal a
    // real number.
    if (msg.thread_id != thread_ || threadLength_ == 0) {
        thread_ = msg.thread_id;
        const auto [end, ec] =
            std::to_chars(threadText_, threadText_ + sizeof threadText_, msg.thread_id);
        threadLength_ = ec == std::errc() ? static_cast<std::size_t>(end - threadText_) : 0;
    }
    const std::string_view level = spdlog::level::to_short_c_str(msg.level);
    const std::size_t name = msg.logger_name.size();
    const std::size_t payload = msg.payload.size();
    const std::size_t eol = std::char_traits<char>::length(spdlog::details::os::default_eol);
    // "[second.mmm] [thread] [name] [L] payload" and the line end, written in one piece.
    const std::size_t start = dest.size();
    // Must equal what is written below, or the copies overrun or leave stray bytes. A 21-character
    // second, 4-digit thread, 32-byte name, 1-letter level, 5-byte payload and 1-byte line end
    // give 78.
    const std::size_t size =
        secondLength_ + 3 + 3 + threadLength_ + 3 + name + 2 + 1 + level.size() + 2 + payload + eol;
    dest.resize(start + size);
    // Taken after resize, which may move the storage; start skips text dest already held.
    char* out = dest.data() + start;
    const auto put = [&out](const char* text, std::size_t n) {
        std::memcpy(out, text, n);
        out += n;
    };
    put(secondText_, secondLength_);
    *out++ = static_cast<char>('0' + millis / 100);
    *out++ = static_cast<char>('0' + millis / 10 % 10);
    *out++ = static_cast<char>('0' + millis % 10);
    put("] [", 3);
    put(threadText_, threadLength_);
    put("] [", 3);
    put(msg.logger_name.data(), name);
    put("] ", 2);
    // Colour sinks paint from the level's bracket to the end of the payload, with offsets counted
    // from the beginning of dest.
    msg.color_range_start = static_cast<std::size_t>(out - dest.data());
    *out++ = '[';
    put(level.data(), level.size());
    put("] ", 2);
    put(msg.payload.data(), payload);
    msg.color_range_end = static_cast<std::size_t>(out - dest.data());
    put(spdlog::details::os::default_eol, eol);
}

// Relies on format having renewed the kept second; the length is not known ahead, so dest grows
// piece by piece.
void LogLineFormatter::formatSlowly(const spdlog::details::log_msg& msg, std::uint32_t millis,
                                    spdlog::memory_buf_t& dest) {
    dest.append(secondText_, secondText_ + secondLength_);
    helper::pad3(millis, dest);
    append(dest, "] [");
    helper::append_int(msg.thread_id, dest);
    append(dest, "] [");
    append(dest, std::string_view(msg.logger_name.data(), msg.logger_name.size()));
    append(dest, "] ");
    msg.color_range_start = dest.size();
    dest.push_back('[');
    append(dest, spdlog::level::to_short_c_str(msg.level));
    append(dest, "] ");
    append(dest, std::string_view(msg.payload.data(), msg.payload.size()));
    msg.color_range_end = dest.size();
    append(dest, spdlog::details::os::default_eol);
}

std::unique_ptr<spdlog::formatter> LogLineFormatter::clone() const {
    return std::make_unique<LogLineFormatter>(*this);
}

}  // namespace linkwork
