/*
 * Lets tests see what the program logs. Each capture hangs its own sink on the shared distributing
 * sink for as long as it lives, and the queries work on a copy of the lines gathered so far.
 * Linking this code in also pins the logging environment of a test process, so that ordinary tests
 * leave no log files behind.
 */
#include "tests/linkwork/log_capture.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <cstdlib>

#include "linkwork/log_sink.hpp"

namespace linkwork_test {
namespace {

// Tests never write a log file: unless a test starts this program as a child with its own
// logging environment, the output goes nowhere and only the capture sees it.
const bool g_logPinned = [] {
    // In a child the variables stay as its parent set them, since they are what the child is there
    // to test.
    if (std::getenv("VESTRA_LOG_CHILD") == nullptr) {
        ::setenv("VESTRA_LOG_PATH", "/dev/null", 1);
        ::unsetenv("VESTRA_DEBUG_CONSOLE");
        ::unsetenv("VESTRA_LOG_FLAGS");
    }
    return true;
}();

}  // namespace

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<CapturedLine> captured;

    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Copies the name and text, because a log_msg only refers to memory that belongs to the
        // logging call.
        captured.push_back({msg.level, std::string(msg.logger_name.begin(), msg.logger_name.end()),
                            std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}

    std::vector<CapturedLine> copy() {
        // This is the base sink's own mutex, which is held around sink_it_(), so a copy is never
        // taken while another thread adds a line.
        std::lock_guard<std::mutex> lock(mutex_);
        return captured;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        captured.clear();
    }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    (void)g_logPinned;
    linkwork::getDistSink()->add_sink(sink_);
}

LogCapture::~LogCapture() { linkwork::getDistSink()->remove_sink(sink_); }

std::vector<CapturedLine> LogCapture::lines() const { return sink_->copy(); }

std::vector<CapturedLine> LogCapture::linesOf(std::string_view prefix) const {
    std::vector<CapturedLine> out;
    for (auto& line : sink_->copy()) {
        if (std::string_view(line.logger).substr(0, prefix.size()) == prefix) out.push_back(line);
    }
    return out;
}

std::vector<std::string> LogCapture::textsOf(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& line : linesOf(prefix)) out.push_back(line.text);
    return out;
}

void LogCapture::clear() { sink_->reset(); }

}  // namespace linkwork_test
