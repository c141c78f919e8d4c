#include "protocol/device_date.hpp"

#include <fmt/format.h>

#include <ctime>

namespace vestra {

namespace {

std::tm dateFields(int yearFrom2000, int month, int day) {
    std::tm fields{};
    fields.tm_year = 2000 + yearFrom2000 - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return fields;
}

// The daylight-saving state is left to the C library to find for the date itself: taking the
// state of the current moment puts dates of the other half of the year an hour off.
std::int64_t toTime(std::tm fields) {
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

}  // namespace

std::int64_t ymdToTime(DateYMD ymd) { return toTime(dateFields(ymd[0], ymd[1], ymd[2])); }

std::int64_t ymdhmToTime(DateTimeYMDHM ymdhm) {
    std::tm fields = dateFields(ymdhm[0], ymdhm[1], ymdhm[2]);
    fields.tm_hour = ymdhm[3];
    fields.tm_min = ymdhm[4];
    return toTime(fields);
}

// Midnight, as for the other date layouts: a date read twice must give the same value.
std::int64_t dmyToTime(DateDMY dmy) { return toTime(dateFields(dmy[2], dmy[1], dmy[0])); }

std::int64_t dmyHmsToTime(DateDMY dmy, TimeHMS hms) {
    std::tm fields = dateFields(dmy[2], dmy[1], dmy[0]);
    fields.tm_hour = hms[0];
    fields.tm_min = hms[1];
    fields.tm_sec = hms[2];
    return toTime(fields);
}

std::string formatLocalTime(std::int64_t time, const std::string& format) {
    const auto value = static_cast<std::time_t>(time);
    std::tm fields{};
    if (localtime_r(&value, &fields) == nullptr) {
        return {};
    }
    char text[100];
    const std::size_t length = std::strftime(text, sizeof text, format.c_str(), &fields);
    return std::string(text, length);
}

std::string formatTimeHMS(TimeHMS hms) {
    return fmt::format("{:02d}:{:02d}:{:02d}", hms[0], hms[1], hms[2]);
}

}  // namespace vestra
