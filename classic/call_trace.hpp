#pragma once

#include <fmt/compile.h>
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "classic/property_kinds.hpp"

namespace vestra {

// The text that stands for a credential's value in trace lines, whatever the value.
inline constexpr std::string_view kTraceSecretMask = "***";

// One trace line being put together; a call's lines fit in it without a heap allocation.
using TraceLine = fmt::basic_memory_buffer<char, 256>;

// The two forms of a value in trace lines. Entry lines show it as a stream with boolalpha
// prints it (doubles with six significant digits); the exit line of a Get_ shows fmt's form
// (the shortest exact double). Both are locale-free; they differ in doubles only.
enum class TraceForm : std::uint8_t { Stream, Fmt };

template <TraceForm F, std::integral T>
requires(!std::same_as<T, bool>) void appendTraceValue(TraceLine& out, T value) {
    const fmt::format_int digits(value);
    out.append(digits.data(), digits.data() + digits.size());
}
template <TraceForm F>
void appendTraceValue(TraceLine& out, bool value) {
    out.append(value ? std::string_view("true") : std::string_view("false"));
}

// Six significant digits hold every whole number below this one.
inline constexpr double kWholeDigitsBelow = 1e6;

template <TraceForm F>
void appendTraceValue(TraceLine& out, double value) {
    if constexpr (F == TraceForm::Stream) {
        // Whole numbers below a million, the usual quantities, print as their digits in that
        // form; the general formatting of a double costs several times as much.
        if (value == std::trunc(value) && std::fabs(value) < kWholeDigitsBelow &&
            !(value == 0 && std::signbit(value))) {
            appendTraceValue<F>(out, static_cast<std::int64_t>(value));
            return;
        }
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:.6g}"), value);
    } else {
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}"), value);
    }
}
// A text or byte array longer than this many bytes is traced by its first this many bytes and
// "… (N bytes)" with its whole length, so that one call cannot push the rest of the log out.
inline constexpr std::size_t kTraceValueLimit = 4096;

// What follows the shown part of a value cut to kTraceValueLimit: "… (N bytes)". `Out` is a
// TraceLine or a std::string (the JSON-RPC server's trace lines, cut by the same rule).
template <class Out>
void appendTraceCutTail(Out& out, std::size_t wholeSize) {
    out.append(std::string_view("\u2026 ("));
    const fmt::format_int digits(wholeSize);
    out.append(digits.data(), digits.data() + digits.size());
    out.append(std::string_view(" bytes)"));
}

// The longest start of `text` (longer than `limit`) of at most `limit` bytes that does not end
// inside a UTF-8 sequence (a text that is no UTF-8 is cut at the limit less at most three bytes).
inline std::string_view traceShownPart(std::string_view text,
                                       std::size_t limit = kTraceValueLimit) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    constexpr int kLongestBackOff = 3;
    std::size_t cut = limit;
    for (int i = 0; i < kLongestBackOff && cut > 0 &&
                    (static_cast<unsigned char>(text[cut]) & kContinuationMask) == kContinuation;
         ++i) {
        --cut;
    }
    return text.substr(0, cut);
}

template <TraceForm F>
void appendTraceValue(TraceLine& out, std::string_view text) {
    if (text.size() > kTraceValueLimit) [[unlikely]] {
        out.append(traceShownPart(text));
        appendTraceCutTail(out, text.size());
        return;
    }
    out.append(text);
}
template <TraceForm F>
void appendTraceValue(TraceLine& out, const std::string& text) {
    appendTraceValue<F>(out, std::string_view(text));
}
template <TraceForm F, ClassicEnum E>
void appendTraceValue(TraceLine& out, E value) {
    out.append(enumName(value));
}
// Upper-case hex pairs separated by blanks.
template <TraceForm F>
void appendTraceValue(TraceLine& out, const ClassicBytes& bytes) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    const std::size_t shown = std::min(bytes.size(), kTraceValueLimit);
    out.reserve(out.size() + shown * 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out.push_back(' ');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    if (shown < bytes.size()) [[unlikely]] {
        appendTraceCutTail(out, bytes.size());
    }
}

// Trace form of a value in a Get_ exit line, between back quotes.
template <class T>
std::string formatTraceResult(const T& value) {
    TraceLine line;
    line.push_back('`');
    appendTraceValue<TraceForm::Fmt>(line, value);
    line.push_back('`');
    return fmt::to_string(line);
}

// The trace of one call entering a classic interface: the entry line now, the end line when the
// scope closes ("{}() ok", "{}() -> {}", or "{}() fail" while an exception leaves it, unless
// the creator reports failures itself). Nothing is built when the logger does not admit the
// level. Each line is built whole on the stack and handed to the logger as finished text (braces
// in a value are no format fields). Lives on the stack of one entry function; never copied.
class CallTrace {
  public:
    CallTrace(const std::shared_ptr<spdlog::logger>& logger, const char* name, bool noFailLine,
              spdlog::level::level_enum level)
        : logger_(logger), name_(name), noFailLine_(noFailLine), level_(level) {
        if (!admitted()) return;
        TraceLine line;
        line.append(name_);
        line.append(std::string_view("()"));
        emit(line);
    }

    template <class T>
    CallTrace(const std::shared_ptr<spdlog::logger>& logger, const char* name, bool noFailLine,
              spdlog::level::level_enum level, const T& value)
        : logger_(logger), name_(name), noFailLine_(noFailLine), level_(level) {
        if (!admitted()) return;
        TraceLine line;
        line.append(name_);
        line.append(std::string_view("(`"));
        appendTraceValue<TraceForm::Stream>(line, value);
        line.append(std::string_view("`)"));
        emit(line);
    }

    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    ~CallTrace() {
        try {
            if (!admitted()) return;
            if (std::uncaught_exceptions() > exceptionsAtStart_) {
                if (!noFailLine_) emitEnd("() fail");
            } else if (hasResult_) {
                emit(result_);
            } else {
                emitEnd("() ok");
            }
        } catch (...) {
            // A trace line is never worth a failure of the call it traces.
        }
    }

    // The end line gives `value` in the Get_ form; call only where admitted().
    template <class T>
    void setResult(const T& value) {
        result_.clear();
        result_.append(name_);
        result_.append(std::string_view("() -> `"));
        appendTraceValue<TraceForm::Fmt>(result_, value);
        result_.push_back('`');
        hasResult_ = true;
    }

    // Whether the logger writes this scope's lines; the caller may skip formatting otherwise.
    bool admitted() const { return logger_ && logger_->should_log(level_); }

  private:
    void emit(const TraceLine& line) const {
        logger_->log(level_, spdlog::string_view_t(line.data(), line.size()));
    }

    void emitEnd(std::string_view tail) const {
        TraceLine line;
        line.append(name_);
        line.append(tail);
        emit(line);
    }

    const std::shared_ptr<spdlog::logger>& logger_;
    std::string_view name_;
    bool noFailLine_;
    spdlog::level::level_enum level_;
    bool hasResult_ = false;
    int exceptionsAtStart_ = std::uncaught_exceptions();
    TraceLine result_;
};

}  // namespace vestra
