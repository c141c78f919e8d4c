#pragma once

#include <spdlog/common.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace linkwork_test {

struct CapturedLine {
    spdlog::level::level_enum level;
    std::string logger;  // the name as stored: fitted and padded to 32 columns
    std::string text;
};

// Collects every line written to the process-wide log output while it lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    // Lines of loggers whose name begins with `prefix` (padding ignored).
    std::vector<CapturedLine> linesOf(std::string_view prefix) const;
    // The texts of linesOf(prefix).
    std::vector<std::string> textsOf(std::string_view prefix) const;
    void clear();

  private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace linkwork_test
