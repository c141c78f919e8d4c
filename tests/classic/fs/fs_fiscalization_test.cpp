// The older fiscalisation command and its read-back against the simulator over TCP: the
// numbers are refused unsent unless they are whole decimal numbers that fit their fields.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/classic/classic_bench.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/support/local_time.hpp"

namespace vestra {
namespace fs_fiscalization_test {

using test::ClassicBench;
using Bytes = std::vector<std::uint8_t>;

// Midnight in the machine's own time zone as seconds since the epoch, the form in which Get_Date
// returns a day.
std::int64_t localMidnight(int year, int month, int day) {
    return std::chrono::system_clock::to_time_t(test::localTime(year, month, day, 0, 0, 0));
}

// Each test gets a new simulator and connection, so registrations made by one test are not seen by
// another. `bench` must stay above `ci`: members are initialised in order of declaration, and `ci`
// refers into it.
class Fiscalization : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription(); }

    ClassicBench bench;
    classic_interface& ci = bench.ci;
};

TEST_F(Fiscalization, NumbersThatAreNotWholeOrDoNotFitAreRefusedUnsent) {
    struct Case {
        const char* inn;
        const char* rnm;
        int code;
        const char* description;
    };
    // Empty, blank or purely alphabetic text gives -8. A sign, anything after the digits or a
    // number too large gives -9 with the property's name. INN has six bytes, so 2^48 - 1 =
    // 281474976710655 is the largest; RNM has five, so 1099511627775. A trailing blank is refused,
    // while the next test shows a leading one accepted.
    const Case cases[] = {
        {"", "1", -8, "Unknown error"},
        {"   ", "1", -8, "Unknown error"},
        {"abc", "1", -8, "Unknown error"},
        {"1", "", -8, "Unknown error"},
        {"12ab", "1", -9, "Invalid property INN"},
        {"-1", "1", -9, "Invalid property INN"},
        {" +1", "1", -9, "Invalid property INN"},
        {"281474976710656", "1", -9, "Invalid property INN"},  // 2^48
        {"99999999999999999999999", "1", -9, "Invalid property INN"},
        {"1", "1099511627776", -9, "Invalid property RNM"},  // 2^40
        {"1", "1099511627775 ", -9, "Invalid property RNM"},
        {"1", "-", -9, "Invalid property RNM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inn) + " / " + c.rnm);
        ci.Set_INN(c.inn);
        ci.Set_RNM(c.rnm);
        // Also drops the requests Connect made, which would otherwise spoil the first case.
        bench.device.clearRequests();
        EXPECT_EQ(ci.Fiscalization(), c.code);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
        EXPECT_TRUE(bench.device.requests().empty());
    }
    EXPECT_TRUE(bench.device.state().fiscalizations.empty());
}

TEST_F(Fiscalization, AGoodPairGoesOutWhole) {
    // 7707083893 is 0x1CB60C475, sent lowest byte first and filled up with a zero to six bytes: 75
    // C4 60 CB 01 00. The blank in front is skipped.
    ci.Set_INN(" 7707083893");
    // The largest RNM that fits, so all five of its bytes go out as FF.
    ci.Set_RNM("1099511627775");
    ci.Set_NewPasswordTI(0x01020304);
    bench.device.clearRequests();
    ASSERT_EQ(ci.Fiscalization(), 0) << ci.Get_ResultCodeDescription();
    const auto requests = bench.device.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 0x65);
    EXPECT_EQ(requests[0].data, (Bytes{0x04, 0x03, 0x02, 0x01,               // new password
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF,         // RNM
                                       0x75, 0xC4, 0x60, 0xCB, 0x01, 0x00})  // INN
    );
    // These come from the device's answer: the first registration is used, 15 remain, and the
    // simulator's date is returned as local midnight.
    EXPECT_EQ(ci.Get_RegistrationNumber(), 1);
    EXPECT_EQ(ci.Get_FreeRegistration(), 15);
    EXPECT_EQ(ci.Get_SessionNumber(), 0);
    EXPECT_EQ(ci.Get_Date(), localMidnight(2025, 2, 1));
}

TEST_F(Fiscalization, ParametersAreReadBackAsDecimalTextAndLocalMidnight) {
    bench.device.updateState([](sim::DeviceState& s) {
        // The password, RNM and INN are the largest values of four, five and six bytes, so a field
        // cut short or read as signed would show. 513 is 0x0201; with its bytes swapped it would
        // read 258. The date is day, month and two-digit year.
        s.fiscalizations.push_back({0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 513, {31, 12, 25}});
    });
    vestra_test::LogLines log;
    ci.Set_RegistrationNumber(1);
    ASSERT_EQ(ci.GetFiscalizationParameters(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_NewPasswordTI(), 0xFFFFFFFFu);
    EXPECT_EQ(ci.Get_RNM(), "1099511627775");
    EXPECT_EQ(ci.Get_INN(), "281474976710655");
    EXPECT_EQ(ci.Get_SessionNumber(), 513);
    EXPECT_EQ(ci.Get_Date(), localMidnight(2025, 12, 31));
    // The tax inspector's password is returned but never logged.
    EXPECT_FALSE(log.containsPart("4294967295"));
    // The getter's call is in the log, so the missing password above cannot be explained by a
    // trace that was switched off.
    EXPECT_TRUE(log.containsPart("Get_NewPasswordTI()"));

    // Only one registration exists. The device refuses the second, and the values read before stay
    // in place.
    ci.Set_RegistrationNumber(2);
    EXPECT_EQ(ci.GetFiscalizationParameters(), 0x33);
    EXPECT_EQ(ci.Get_RNM(), "1099511627775");
}

}  // namespace fs_fiscalization_test
}  // namespace vestra
