// Result texts of a classic interface in a process whose message language is Russian.
#include <gtest/gtest.h>

#include <cstdlib>

#include "classic/classic_interface.hpp"

namespace vestra {
namespace {

// Before anything asks for the language.
const bool kRussian = (setenv("VESTRA_LANG", "ru", 1), true);

TEST(ClassicRussian, ResultTextsFollowTheProcessLanguage) {
    ASSERT_TRUE(kRussian);
    classic_interface ci("ru");
    EXPECT_EQ(ci.AboutBox(), -12);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Не поддерживается в данной версии драйвера");
    ci.Set_ModelParamNumber(84);
    EXPECT_EQ(ci.ReadModelParamDescription(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Неверное значение свойства ModelParamNumber");
    EXPECT_EQ(ci.ClearResult(), 0);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Ошибок нет");

    // The text of success stays what it was, whatever the environment says later.
    setenv("VESTRA_LANG", "en", 1);
    classic_interface other("ru-2");
    EXPECT_EQ(other.ClearResult(), 0);
    EXPECT_EQ(other.Get_ResultCodeDescription(), "Ошибок нет");
}

}  // namespace
}  // namespace vestra
