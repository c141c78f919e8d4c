// Register names written by the register reads in a process whose message language is Russian.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/classic/classic_bench.hpp"

namespace vestra {
namespace {

// The initializer runs before the test body, so the language is set before the interface is made;
// the comma expression then yields true for the assertion.
const bool kRussianNames = (setenv("VESTRA_LANG", "ru", 1), true);

TEST(ClassicRussian, RegisterNamesAreRussian) {
    ASSERT_TRUE(kRussianNames);
    test::ClassicBench bench;
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
    ci.Set_RegisterNumber(241);
    ASSERT_EQ(ci.GetCashReg(), 0);
    EXPECT_EQ(ci.Get_NameCashReg(), "Накопление наличности в кассе");
    // A number without a known name is still read with result 0; only the name says that it is
    // unknown.
    ci.Set_RegisterNumber(256);
    ASSERT_EQ(ci.GetCashRegEx(), 0);
    EXPECT_EQ(ci.Get_NameCashRegEx(), "Неизвестный денежный регистр");
    ci.Set_RegisterNumber(255);
    ASSERT_EQ(ci.GetOperationReg(), 0);
    EXPECT_EQ(ci.Get_NameOperationReg(), "Не используется");
    // The property name inside the Russian text stays untranslated.
    ci.Set_RegisterNumber(-1);
    EXPECT_EQ(ci.GetCashReg(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Неверное значение свойства RegisterNumber");
}

}  // namespace
}  // namespace vestra
