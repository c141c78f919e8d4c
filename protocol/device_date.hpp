#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vestra {

// Device dates and times are groups of binary bytes, one per component, years counted from 2000.
// They are read as local time of this machine and become seconds since 1970-01-01 UTC. The
// conversion normalises out-of-range fields (day 0 is the last day of the month before) and gives
// -1 for a date the C library cannot represent.
using DateYMD = std::span<const std::uint8_t, 3>;
using DateTimeYMDHM = std::span<const std::uint8_t, 5>;
using DateDMY = std::span<const std::uint8_t, 3>;
using TimeHMS = std::span<const std::uint8_t, 3>;

// Local midnight of that date.
std::int64_t ymdToTime(DateYMD ymd);
// That local date and time, second 0.
std::int64_t ymdhmToTime(DateTimeYMDHM ymdhm);
// Local midnight of that date.
std::int64_t dmyToTime(DateDMY dmy);
std::int64_t dmyHmsToTime(DateDMY dmy, TimeHMS hms);

// strftime of the value in local time; empty when the text would exceed 99 characters or the
// value has no local time.
std::string formatLocalTime(std::int64_t time, const std::string& format);
// "HH:MM:SS", each at least two digits.
std::string formatTimeHMS(TimeHMS hms);

}  // namespace vestra
