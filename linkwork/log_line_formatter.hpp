#pragma once

#include <spdlog/formatter.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

namespace linkwork {

// Writes the log pattern "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$" and a line feed, in
// local time, byte for byte as spdlog's pattern formatter does, without its run of one call per
// field: the date and time up to the second are kept as text while the second lasts.
class LogLineFormatter final : public spdlog::formatter {
  public:
    LogLineFormatter();

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

  private:
    void keepSecond();
    void formatSlowly(const spdlog::details::log_msg& msg, std::uint32_t millis,
                      spdlog::memory_buf_t& dest);

    // As the pattern formatter starts: second 0 with an all-zero time.
    std::chrono::seconds second_{0};
    std::tm time_{};
    char secondText_[64] = {};
    std::size_t secondLength_ = 0;
    // The last thread's number as text.
    std::size_t thread_ = 0;
    char threadText_[24] = {};
    std::size_t threadLength_ = 0;
};

}  // namespace linkwork
