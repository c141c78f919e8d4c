/*
 * Sorts accept failures, computes the growing wait after each shortage, and lifts the process's
 * soft descriptor limit.
 */
#include "quillon/accept_pause.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace quillon {

bool accept_pause::is_exhaustion(const boost::system::error_code& ec) {
    // The value means an errno only in the system category; the same number elsewhere is another
    // error.
    if (ec.category() != boost::system::system_category()) return false;
    switch (ec.value()) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return true;
        default:
            return false;
    }
}

std::chrono::milliseconds accept_pause::on_failure() {
    ++failures_;
    // Doubles up to the cap: 100, 200, 400, 800, then 1000 ms for each further failure.
    delay_ = delay_.count() == 0 ? first_delay : std::min(delay_ * 2, longest_delay);
    return delay_;
}

void accept_pause::on_success() {
    failures_ = 0;
    delay_ = std::chrono::milliseconds{0};
}

std::uint64_t raise_open_file_limit() {
    rlimit limit{};
    // Zero tells the caller that the limit could not be read.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max && limit.rlim_max != RLIM_INFINITY) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

}  // namespace quillon
