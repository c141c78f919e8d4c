#pragma once

// Collects what the process-wide log output receives while it lives, for tests that check log
// lines. Header-only, so the command tests can use it too.

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "linkwork/log_sink.hpp"

namespace vestra_test {

class LogLines {
  public:
    LogLines() : sink_(std::make_shared<Sink>()) { linkwork::getDistSink()->add_sink(sink_); }
    ~LogLines() { linkwork::getDistSink()->remove_sink(sink_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> lock(sink_->linesMutex);
        return sink_->lines;
    }
    bool contains(const std::string& text) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::size_t count(const std::string& text) const {
        const auto all = texts();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
    }
    bool containsPart(const std::string& part) const {
        for (const auto& line : texts()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

  private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.emplace_back(msg.payload.data(), msg.payload.size());
        }
        void flush_() override {}

        mutable std::mutex linesMutex;
        std::vector<std::string> lines;
    };

    std::shared_ptr<Sink> sink_;
};

// Keeps test runs from writing a log file into the working directory. Called from a static
// initialiser of each test program, before the first logger exists.
inline bool pinTestLogPath() {
    setenv("VESTRA_LOG_PATH", "/dev/null", 1);
    return true;
}

}  // namespace vestra_test
