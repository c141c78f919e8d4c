/*
 * Checks that a message text is picked by number and language, that its fmt fields are filled from
 * the arguments, and what comes back when the number, language or arguments do not fit.
 */
#include "messages/format_message.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vestra {
namespace {

TEST(FormatMessage, FillsReplacementFieldsOfEachArgumentShape) {
    // 12305 splits into 123 and 5, and the {:02d} field pads the 5 to 05. The languages differ in
    // the decimal mark.
    const std::uint64_t kopecks = 12305;
    EXPECT_EQ(formatMessage(14, kLanguageEnglish, kopecks / 100, kopecks % 100), "123.05");
    EXPECT_EQ(formatMessage(14, kLanguageRussian, kopecks / 100, kopecks % 100), "123,05");
    EXPECT_EQ(formatMessage(14, kLanguageEnglish, std::uint64_t{0}, std::uint64_t{7}), "0.07");
    EXPECT_EQ(formatMessage(10, kLanguageEnglish, "TagID"), "Invalid property TagID");
    EXPECT_EQ(formatMessage(10, kLanguageRussian, std::string("row")),
              "Неверное значение свойства row");
    EXPECT_EQ(formatMessage(9, kLanguageEnglish, std::uint16_t{1008}), "Unknown tag 1008");
    EXPECT_EQ(formatMessage(4, kLanguageEnglish, std::int64_t{15000}), "Using default `15000`");
    EXPECT_EQ(formatMessage(6, kLanguageRussian, "x"), "Осутствует/некорректный таймаут `x`");
    // Language 5 gives the English text here, as 3 does in the next test.
    EXPECT_EQ(formatMessage(11, 5, "no header"), "Invalid bmp file: no header");
}

TEST(FormatMessage, TextsWithoutFieldsAndUnknownKeys) {
    EXPECT_EQ(formatMessage(7, kLanguageRussian), "Не реализовано ");
    EXPECT_EQ(formatMessage(12, kLanguageEnglish), "Connection not established");
    // Surplus arguments are ignored, so the fallback text can be used whatever the caller passed.
    EXPECT_EQ(formatMessage(99, kLanguageEnglish, 1, 2, 3), "Unknown error");
    EXPECT_EQ(formatMessage(0, kLanguageRussian, "x"), "Неопознанная ошибка");
    EXPECT_EQ(formatMessage(-1, 3), "Unknown error");
}

TEST(FormatMessage, MismatchedArgumentsThrowInsteadOfGuessing) {
    // A number format such as {:02d} does not accept a string. The next case has a field but no
    // argument for it.
    EXPECT_THROW(formatMessage(14, kLanguageEnglish, "a", "b"), fmt::format_error);
    EXPECT_THROW(formatMessage(10, kLanguageEnglish), fmt::format_error);
}

TEST(FormatMessage, ConfigMessageTextIsRawOrNull) {
    EXPECT_STREQ(configMessageText(14, kLanguageRussian), "{},{:02d}");
    // There is no fallback text here, so callers must check for null.
    EXPECT_EQ(configMessageText(16, kLanguageEnglish), nullptr);
}

}  // namespace
}  // namespace vestra
