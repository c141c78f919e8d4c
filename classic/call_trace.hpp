#pragma once

#include <spdlog/logger.h>

#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "classic/property_kinds.hpp"
#include "protocol/hex_text.hpp"

namespace vestra {

// The text that stands for a credential's value in trace lines, whatever the value.
inline constexpr const char* kTraceSecretMask = "***";

// Trace form of a value in an entry line: what a stream with boolalpha prints, byte arrays as
// upper-case hex pairs with blanks, enumerations by name.
template <class T>
void printTraceValue(std::ostream& out, const T& value) {
    out << value;
}
inline void printTraceValue(std::ostream& out, const ClassicBytes& value) {
    out << bytesToHex(value, false, true);
}

// Trace form of a value in a Get_ exit line: fmt's forms (the shortest exact double).
template <class T>
std::string formatTraceResult(const T& value) {
    return fmt::format("`{}`", value);
}
inline std::string formatTraceResult(const ClassicBytes& value) {
    return fmt::format("`{}`", bytesToHex(value, false, true));
}

// The trace of one call entering a classic interface: the entry line now, the end line when the
// scope closes ("{}() ok", "{}() -> {}", or "{}() fail" while an exception leaves it, unless
// the creator reports failures itself). Nothing is built when the logger does not admit the
// level. Lives on the stack of one entry function; never copied.
class CallTrace {
  public:
    CallTrace(const std::shared_ptr<spdlog::logger>& logger, const char* name, bool noFailLine,
              spdlog::level::level_enum level)
        : logger_(logger), name_(name), noFailLine_(noFailLine), level_(level) {
        if (admitted()) logger_->log(level_, fmt::format("{}()", name_));
    }

    template <class T>
    CallTrace(const std::shared_ptr<spdlog::logger>& logger, const char* name, bool noFailLine,
              spdlog::level::level_enum level, const T& value)
        : logger_(logger), name_(name), noFailLine_(noFailLine), level_(level) {
        if (!admitted()) return;
        std::ostringstream line;
        line << std::boolalpha << name_ << "(`";
        printTraceValue(line, value);
        line << "`)";
        // A finished text: braces in the value are not format fields.
        logger_->log(level_, spdlog::string_view_t(line.str()));
    }

    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    ~CallTrace() {
        try {
            if (!admitted()) return;
            if (std::uncaught_exceptions() > exceptionsAtStart_) {
                if (!noFailLine_) logger_->log(level_, "{}() fail", name_);
            } else if (hasResult_) {
                logger_->log(level_, "{}() -> {}", name_, result_);
            } else {
                logger_->log(level_, "{}() ok", name_);
            }
        } catch (...) {
            // A trace line is never worth a failure of the call it traces.
        }
    }

    void setResult(std::string text) {
        result_ = std::move(text);
        hasResult_ = true;
    }

    // Whether the logger writes this scope's lines; the caller may skip formatting otherwise.
    bool admitted() const { return logger_ && logger_->should_log(level_); }

  private:
    const std::shared_ptr<spdlog::logger>& logger_;
    const char* name_;
    bool noFailLine_;
    spdlog::level::level_enum level_;
    std::string result_;
    bool hasResult_ = false;
    int exceptionsAtStart_ = std::uncaught_exceptions();
};

}  // namespace vestra
