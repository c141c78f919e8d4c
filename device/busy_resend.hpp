#pragma once

#include <chrono>
#include <cstddef>

#include "messages/result_code.hpp"

// A device answers 80 while it still prints the result of the previous command: the command was
// not run, and it is sent again at once. The table accessor and the classic interface's
// declarative documents both resend through this loop, each with a bound of its own.
namespace vestra {

// Whichever ends first: the number of resends after the first send, or the time since it.
struct BusyResendLimit {
    std::size_t resends = 1000;
    std::chrono::milliseconds time{60000};
};

// Sends with `send` (which answers a response with an `error` field) until its answer is other
// than 80 or the limit is reached. At the limit `gaveUp` is called with the resends made and the
// milliseconds spent, and the loop ends. Answers the last answer in either case.
template <class Send, class GaveUp>
auto sendWhileBusy(const BusyResendLimit& limit, Send&& send, GaveUp&& gaveUp) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = send();
    std::size_t resends = 0;
    while (answer.error == result::kPrintingPreviousCommand) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (resends >= limit.resends || elapsed >= limit.time) {
            gaveUp(resends, elapsed);
            break;
        }
        ++resends;
        answer = send();
    }
    return answer;
}

}  // namespace vestra
