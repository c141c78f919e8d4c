/*
 * Breaks a count of seconds into UTC calendar fields and prints them; a count gmtime_r cannot
 * convert gives an empty string.
 */
#include "dapi/result_json.hpp"

#include <cstdio>
#include <ctime>

namespace vestra::dapi {

std::string utc_time_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return {};
    char text[64];
    // std::tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace vestra::dapi
