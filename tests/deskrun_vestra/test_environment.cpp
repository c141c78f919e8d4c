#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace test_environment {

// Dates and texts printed in this process must not depend on the machine.
class PinnedEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::setenv("VESTRA_LANG", "en", 1);
        ::tzset();
    }
};

const auto* const pinned = ::testing::AddGlobalTestEnvironment(new PinnedEnvironment);

}  // namespace test_environment
