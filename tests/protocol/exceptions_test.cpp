/*
 * Checks what the exception types carry, a numeric code and a text, and that both survive copying
 * and being caught through a base type. The text is either given by the thrower or looked up by
 * code in the message catalogue, in the process language. OutOfRangeException takes just a text,
 * its code being fixed at -9.
 */
#include "protocol/exceptions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "messages/message_catalogue.hpp"

namespace vestra {
namespace exceptions_test {

TEST(ExceptionsTest, OutOfRangeIsCaughtAsEveryBase) {
    try {
        throw OutOfRangeException("x");
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "x");
    }
    try {
        throw OutOfRangeException("y");
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "y");
    }
    try {
        throw OutOfRangeException("z");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "z");
    }
}

TEST(ExceptionsTest, ExplicitTextsAndCodesAreKept) {
    const Exception plain(-11, "plain");
    const BadCommandResultException bad(126, "bad");
    const LogicException logic(12, "logic");
    const struct {
        // A reference to the base, so code and text of three different types are read through the
        // same interface without slicing.
        const Exception& e;
        std::int32_t code;
        const char* text;
    } cases[] = {{plain, -11, "plain"}, {bad, 126, "bad"}, {logic, 12, "logic"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.e.code(), c.code);
        EXPECT_STREQ(c.e.what(), c.text);
    }
}

// The process language comes from VESTRA_LANG (en under ctest); the catalogue of that language
// must be what the code-only constructors show.
TEST(ExceptionsTest, CodeOnlyConstructorsTakeTheCatalogueTextInTheCurrentLanguage) {
    // Taken at run time, so the test holds whichever of the two languages the process was started
    // in.
    const int lang = getLanguage();
    const int other = lang == kLanguageRussian ? kLanguageEnglish : kLanguageRussian;
    for (const std::int32_t code : {80, -1, -9, 1}) {
        SCOPED_TRACE(code);
        const BadCommandResultException e(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_STREQ(e.what(), errorText(code, lang));
        // Guards the check above: if both languages had the same text, a wrong choice of language
        // would go unnoticed. A code added to this list needs texts that differ.
        EXPECT_STRNE(e.what(), errorText(code, other)) << "the other language has its own text";
    }
    // Logic errors look up their text through a separate function, so 11 and 12 are not checked
    // against errorText.
    for (const std::int32_t code : {11, 12}) {
        SCOPED_TRACE(code);
        const LogicException e(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_STREQ(e.what(), logicErrorText(code, lang));
    }
}

TEST(ExceptionsTest, UnknownCodeCarriesTheDefaultText) {
    const BadCommandResultException e(123456);
    EXPECT_EQ(e.code(), 123456);
    if (getLanguage() == kLanguageRussian) {
        EXPECT_STREQ(e.what(), unknownErrorTextRu());
    } else {
        EXPECT_STREQ(e.what(), "Unknown error");
    }
}

TEST(ExceptionsTest, CopiesKeepCodeAndText) {
    const LogicException original(11, "Unknown tag 1234");
    LogicException copy = original;
    EXPECT_EQ(copy.code(), 11);
    EXPECT_STREQ(copy.what(), "Unknown tag 1234");

    OutOfRangeException assigned("first");
    assigned = OutOfRangeException("second");
    // The temporary is gone by now, so the text must be held by the assigned object itself.
    EXPECT_STREQ(assigned.what(), "second");
    EXPECT_EQ(assigned.code(), -9);
}

}  // namespace exceptions_test
}  // namespace vestra
