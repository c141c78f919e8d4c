/*
 * Checks how date and time bytes from a device become seconds since the epoch, and how such values
 * are printed. The bytes are read as local time with the year counted from 2000, so results depend
 * on the process time zone, which the fixture sets and later restores. Expected values come from
 * UTC calendar arithmetic with a stated offset, so they do not lean on the local conversion being
 * tested.
 */
#include "protocol/device_date.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vestra {
namespace device_date_test {

using Group3 = std::array<std::uint8_t, 3>;
using Group5 = std::array<std::uint8_t, 5>;

// Seconds since the epoch of a UTC calendar moment, shifted by a fixed zone offset.
std::int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second,
                        int offsetHours) {
    // Years count from 1900 and months from 0 in this structure, so May 2024 is stored as 124 and
    // 4.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A zone ahead of UTC reaches the same clock reading earlier, so its offset is subtracted:
    // midnight at UTC+3 is 21:00 UTC of the day before.
    return static_cast<std::int64_t>(timegm(&fields)) - offsetHours * 3600;
}

class DeviceDateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            // Copied into a string, because the pointer from getenv may not survive the setenv
            // that follows.
            savedTz_ = tz;
        }
        useZone("Europe/Moscow");  // UTC+3 all year
    }
    void TearDown() override {
        if (savedTz_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", savedTz_.c_str(), 1);
        }
        tzset();
    }
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value; the variable alone need not affect
        // conversions already set up.
        tzset();
    }

  private:
    std::string savedTz_;
};

TEST_F(DeviceDateTest, DateGroupsBecomeLocalTimeValues) {
    EXPECT_EQ(ymdToTime(Group3{0x18, 0x05, 0x0E}), utcSeconds(2024, 5, 14, 0, 0, 0, 3));
    EXPECT_EQ(ymdhmToTime(Group5{0x18, 0x05, 0x0E, 0x0D, 0x2A}),
              utcSeconds(2024, 5, 14, 13, 42, 0, 3));
    EXPECT_EQ(dmyHmsToTime(Group3{0x0E, 0x05, 0x18}, Group3{0x01, 0x02, 0x03}),
              utcSeconds(2024, 5, 14, 1, 2, 3, 3));
}

TEST_F(DeviceDateTest, OutOfRangeFieldsAreNormalisedNotRefused) {
    // Month 0 of 2000 is December 1999, and day 0 of that is the day before the 1st, 30 November.
    EXPECT_EQ(ymdToTime(Group3{0, 0, 0}), utcSeconds(1999, 11, 30, 0, 0, 0, 3));
    // February 2024 has 29 days, so the 31st becomes 2 March, and hour 24 moves it on to 3 March,
    // 00:00.
    EXPECT_EQ(dmyHmsToTime(Group3{31, 2, 24}, Group3{24, 0, 0}),
              utcSeconds(2024, 3, 3, 0, 0, 0, 3));
}

TEST_F(DeviceDateTest, DmyGivesLocalMidnight) {
    EXPECT_EQ(dmyToTime(Group3{0x0E, 0x05, 0x18}), utcSeconds(2024, 5, 14, 0, 0, 0, 3));
    EXPECT_EQ(dmyToTime(Group3{31, 12, 25}), utcSeconds(2025, 12, 31, 0, 0, 0, 3));
}

// Whatever the season of the moment the test runs, a winter and a summer date each carry their own
// offset.
TEST_F(DeviceDateTest, DaylightSavingFollowsTheDateNotTheCurrentMoment) {
    useZone("Europe/Berlin");
    const struct {
        Group3 ymd;
        int year, month, day, offsetHours;
    } cases[] = {
        {{24, 1, 15}, 2024, 1, 15, 1},
        {{24, 7, 15}, 2024, 7, 15, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(ymdToTime(c.ymd), utcSeconds(c.year, c.month, c.day, 0, 0, 0, c.offsetHours));
        // The same date with the byte order reversed, so both layouts must agree on the offset.
        EXPECT_EQ(dmyToTime(Group3{c.ymd[2], c.ymd[1], c.ymd[0]}),
                  utcSeconds(c.year, c.month, c.day, 0, 0, 0, c.offsetHours));
        EXPECT_EQ(ymdhmToTime(Group5{c.ymd[0], c.ymd[1], c.ymd[2], 12, 30}),
                  utcSeconds(c.year, c.month, c.day, 12, 30, 0, c.offsetHours));
        EXPECT_EQ(dmyHmsToTime(Group3{c.ymd[2], c.ymd[1], c.ymd[0]}, Group3{12, 30, 15}),
                  utcSeconds(c.year, c.month, c.day, 12, 30, 15, c.offsetHours));
    }
}

TEST_F(DeviceDateTest, FormatLocalTime) {
    const std::int64_t value = utcSeconds(2024, 5, 14, 13, 42, 7, 3);
    const struct {
        std::string format;
        std::string text;
    } cases[] = {
        {"%d.%m.%Y", "14.05.2024"},  {"%d.%m.%Y %H:%M", "14.05.2024 13:42"},
        {"%H:%M:%S", "13:42:07"},    {std::string(99, 'x'), std::string(99, 'x')},
        {std::string(100, 'x'), ""}, {"", ""},
    };
    // The result may hold up to 99 characters; a text of 100 gives an empty string instead of a
    // cut one.
    for (const auto& c : cases) {
        EXPECT_EQ(formatLocalTime(value, c.format), c.text) << c.format;
    }
}

TEST_F(DeviceDateTest, FormatTimeHMS) {
    EXPECT_EQ(formatTimeHMS(Group3{9, 5, 0}), "09:05:00");
    EXPECT_EQ(formatTimeHMS(Group3{23, 59, 59}), "23:59:59");
    // Values are not checked against clock limits. Two digits are a minimum width, so 7 is padded
    // to 07 while 255 keeps all three.
    EXPECT_EQ(formatTimeHMS(Group3{255, 100, 7}), "255:100:07");
}

}  // namespace device_date_test
}  // namespace vestra
