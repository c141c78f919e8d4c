/*
 * Converts properties holding seconds since 1970 into system clock time points. deviceDate first
 * checks the calendar year in the process's local time zone, then hands over to deviceTime, which
 * bounds the seconds before scaling them to clock ticks.
 */
#include "classic/device_date_property.hpp"

#include <ctime>
#include <limits>

#include "classic/range_checks.hpp"

namespace vestra {
namespace {

using Clock = std::chrono::system_clock;

// The clock counts in fractions of a second: seconds beyond this bound would overflow it.
constexpr std::int64_t kMaxSeconds =
    std::numeric_limits<Clock::rep>::max() / Clock::period::den * Clock::period::num;

}  // namespace

Clock::time_point deviceTime(const PropertyCell<std::int64_t>& cell) {
    const std::int64_t seconds = cell.get();
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) throwOutOfRange(cell.name());
    return Clock::time_point{
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds{seconds})};
}

Clock::time_point deviceDate(const PropertyCell<std::int64_t>& cell) {
    const std::int64_t seconds = cell.get();
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A null result means the year does not fit tm_year, so it counts as out of range too.
    if (::localtime_r(&time, &local) == nullptr) throwOutOfRange(cell.name());
    const long year = 1900L + local.tm_year;
    if (year < 2000 || year > 2255) throwOutOfRange(cell.name());
    return deviceTime(cell);
}

}  // namespace vestra
