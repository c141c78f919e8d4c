#pragma once

#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>

namespace quillon {

// When an accept fails for lack of descriptors or memory, the connection stays in the backlog and
// the next accept would fail at once again: the listener waits instead, longer while the failures
// last, and says so once per wait.
class accept_pause {
  public:
    static constexpr std::chrono::milliseconds first_delay{100};
    static constexpr std::chrono::milliseconds longest_delay{1000};

    // EMFILE, ENFILE, ENOBUFS and ENOMEM: failures that only time (another connection closing)
    // can cure.
    static bool is_exhaustion(const boost::system::error_code& ec);

    // Counts one exhaustion failure and answers how long to wait before the next accept.
    std::chrono::milliseconds on_failure();
    // An accept went through: the next failure starts from the first delay again.
    void on_success();

    // Exhaustion failures since the last accept that went through.
    std::uint64_t failures() const { return failures_; }

  private:
    std::uint64_t failures_ = 0;
    std::chrono::milliseconds delay_{0};
};

// Raises the process's soft limit of open files to its hard limit, so a server can hold as many
// connections as it is allowed to. Answers the soft limit in force afterwards.
std::uint64_t raise_open_file_limit();

}  // namespace quillon
