#pragma once

// A calendar moment in this machine's local time (the tests pin TZ) as a time point.

#include <chrono>
#include <ctime>

namespace vestra::test {

inline std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour = 12,
                                                       int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

}  // namespace vestra::test
