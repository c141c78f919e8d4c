// Fiscal storage status queries and reports against the simulator over TCP: what each answer
// puts into which property, dates as local time, and nothing written when a command fails.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/classic/classic_bench.hpp"
#include "tests/support/local_time.hpp"

namespace vestra {
namespace fs_status_test {

using test::ClassicBench;
// A method as a plain function: member function pointers kept in a local array of structs
// with non-trivial members were read from the wrong place in the sanitized debug build.
using Method = int (*)(classic_interface&);
// The member pointer is a template argument, fixed at compile time, so an instantiation is an
// ordinary function whose address fits Method. It wraps only methods that take no arguments and
// return int; their inputs must be set as properties before the call.
template <int (classic_interface::*M)()>
int call(classic_interface& ci) {
    return (ci.*M)();
}
using Codes = std::vector<std::uint16_t>;

// Gives time_t for a local wall-clock time with seconds at zero. Leaving out hour and minute
// yields local midnight, which the date-only answers are compared with.
std::int64_t local(int year, int month, int day, int hour = 0, int minute = 0) {
    return std::chrono::system_clock::to_time_t(test::localTime(year, month, day, hour, minute, 0));
}

// The tests below compare with these values directly or with numbers derived from them, so a
// change here must be carried into their expectations. For example, the last document number
// 0x80000001 becomes 0x80000002 in the calculation report.
sim::DeviceState fsState() {
    sim::DeviceState s;
    s.fs.lifeState = 0x0F;
    s.fs.currentDocument = 0;
    s.fs.documentData = 1;
    s.fs.sessionState = 1;
    s.fs.warningFlags = 0x08;
    s.fs.dateTime = {25, 12, 31, 23, 59};
    s.fs.fsNumber = "9999078900001234";
    // The top bit is set, so a signed 32-bit reading would come out negative instead of
    // 2147483649.
    s.fs.lastDocumentNumber = 0x80000001;
    s.fs.endOfLife = {26, 7, 15};
    s.fs.registrationsLeft = 11;
    // The five trailing spaces fill the version to 16 characters; the version query is expected to
    // keep them.
    s.fs.version = "fs-sim 2.13     ";
    s.fs.isDebug = 1;
    s.fs.sessionNumber = 17;
    s.fs.receiptNumber = 5;
    s.fs.exchangeStatus = 0x03;
    s.fs.messageReadingState = 1;
    s.fs.messageCount = 4;
    s.fs.firstDocumentNumber = 40;
    s.fs.firstDocumentDateTime = {24, 1, 15, 8, 5};
    s.fs.unconfirmedCount = 3;
    // The second amount has all 64 bits set and the fourth needs five bytes, so cutting an amount
    // to 32 bits would change both.
    s.nonResettableAmounts = {1, 0xFFFFFFFFFFFFFFFFULL, 300, 0x123456789AULL};
    return s;
}

class FsStatus : public testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unconnected interface.
    void SetUp() override { ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription(); }

    // Members are initialised in declaration order, so bench must stay above ci, which refers to
    // an object inside it.
    ClassicBench bench{fsState()};
    classic_interface& ci = bench.ci;
};

TEST_F(FsStatus, QueriesWriteTheirAnswersIntoProperties) {
    struct Case {
        const char* name;
        Method method;
        std::uint16_t code;
        std::function<void(classic_interface&)> check;
    };
    const Case cases[] = {
        {"FNGetStatus", &call<&classic_interface::FNGetStatus>, 0xFF01,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_FNLifeState(), 0x0F);
             EXPECT_EQ(c.Get_FNCurrentDocument(), 0);
             EXPECT_EQ(c.Get_FNDocumentData(), 1);
             EXPECT_EQ(c.Get_FNSessionState(), 1);
             EXPECT_EQ(c.Get_FNWarningFlags(), 8);
             // The full date and time, in both properties.
             EXPECT_EQ(c.Get_Time(), local(2025, 12, 31, 23, 59));
             EXPECT_EQ(c.Get_Date(), c.Get_Time());
             EXPECT_EQ(c.Get_SerialNumber(), "9999078900001234");
             EXPECT_EQ(c.Get_DocumentNumber(), 0x80000001u);
         }},
        {"FNGetSerial", &call<&classic_interface::FNGetSerial>, 0xFF02,
         [](classic_interface& c) { EXPECT_EQ(c.Get_SerialNumber(), "9999078900001234"); }},
        {"FNGetVersion", &call<&classic_interface::FNGetVersion>, 0xFF04,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_FNSoftVersion(), "fs-sim 2.13     ");
             EXPECT_EQ(c.Get_FNSoftType(), 1);
         }},
        {"FNGetExpirationTime", &call<&classic_interface::FNGetExpirationTime>, 0xFF03,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_Date(), local(2026, 7, 15));  // local midnight
             EXPECT_EQ(c.Get_FreeRegistration(), 11);
             // fsState() gives no number of registrations made, only the 11 left, so this 1 rests
             // on the simulator's own state.
             EXPECT_EQ(c.Get_RegistrationNumber(), 1);
         }},
        {"FNGetCurrentSessionParams", &call<&classic_interface::FNGetCurrentSessionParams>, 0xFF40,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_FNSessionState(), 1);
             EXPECT_EQ(c.Get_SessionNumber(), 17);
             EXPECT_EQ(c.Get_ReceiptNumber(), 5);
         }},
        {"FNGetInfoExchangeStatus", &call<&classic_interface::FNGetInfoExchangeStatus>, 0xFF39,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_InfoExchangeStatus(), 3);
             EXPECT_EQ(c.Get_MessageState(), 1);
             EXPECT_EQ(c.Get_MessageCount(), 4);
             // The same property holds the last document number after FNGetStatus, but here it
             // holds the first document of the exchange, 40 from firstDocumentNumber.
             EXPECT_EQ(c.Get_DocumentNumber(), 40u);
             EXPECT_EQ(c.Get_Time(), local(2024, 1, 15, 8, 5));
             EXPECT_EQ(c.Get_Date(), c.Get_Time());
         }},
        {"FNGetUnconfirmedDocCount", &call<&classic_interface::FNGetUnconfirmedDocCount>, 0xFF3F,
         [](classic_interface& c) {
             // The count of unconfirmed documents arrives in DocumentNumber. DocumentCount still
             // holds the -7 that the loop puts there before the call, which shows that this method
             // leaves it alone.
             EXPECT_EQ(c.Get_DocumentNumber(), 3u);
             EXPECT_EQ(c.Get_DocumentCount(), -7);  // untouched
         }},
        {"FNGetNonClearableSumm", &call<&classic_interface::FNGetNonClearableSumm>, 0xFE,
         [](classic_interface& c) {
             EXPECT_EQ(c.Get_Summ1(), 1);
             EXPECT_EQ(c.Get_Summ2(), -1);  // all 64 bits, kept bit for bit
             EXPECT_EQ(c.Get_Summ3(), 300);
             EXPECT_EQ(c.Get_Summ4(), 0x123456789A);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ci.Set_DocumentCount(-7);
        // Clearing right before the call drops the requests of Connect and of the previous case,
        // so the comparison below sees this method's traffic alone.
        bench.device.clearRequests();
        ASSERT_EQ(c.method(ci), 0) << ci.Get_ResultCodeDescription();
        // The whole list is compared, so an extra or repeated command fails as well as a wrong
        // code.
        EXPECT_EQ(bench.requestCodes(), Codes{c.code});
        // Several methods share properties such as Date, Time and DocumentNumber, so the check has
        // to run before the next case overwrites them.
        c.check(ci);
    }
}

TEST_F(FsStatus, FreeMemoryQueryChangesNoProperty) {
    std::vector<std::string> changed;
    // The callback is set after SetUp has connected, so the list starts with the writes of the
    // query itself.
    ci.setWrittenCallback([&](const std::string& name) { changed.push_back(name); });
    ASSERT_EQ(ci.FNGetFreeMemoryResource(), 0);
    // The requests were not cleared after connecting, so only the last one is looked at.
    EXPECT_EQ(bench.requestCodes().back(), 0xFF63);
    // Order and repetition count: ResultCode is written twice, then its description, and a write
    // to another property would lengthen the list.
    EXPECT_EQ(changed,
              (std::vector<std::string>{"ResultCode", "ResultCode", "ResultCodeDescription"}));
}

TEST_F(FsStatus, AFailedQueryWritesNoOutput) {
    ci.Set_SerialNumber("kept");
    ci.Set_Date(5);
    // The simulator now answers this command with error 2 and no data. The device's code comes
    // back unchanged from FNGetStatus, and the two values set above must survive.
    bench.device.overrideAnswer(0xFF01, sim::Answer{0x02, {}});
    EXPECT_EQ(ci.FNGetStatus(), 2);
    EXPECT_EQ(ci.Get_SerialNumber(), "kept");
    EXPECT_EQ(ci.Get_Date(), 5);
}

// Reports and state commands: the byte inputs are checked before anything is sent, the answers
// land in their properties.
TEST_F(FsStatus, RegistrationReportsSendTheirFieldsAndWriteTheDocument) {
    // The next document takes the number after this one: 43 for the registration report, then 44
    // for the re-registration.
    bench.device.updateState([](sim::DeviceState& s) { s.fs.lastDocumentNumber = 42; });
    ci.Set_ReportTypeInt(1);
    ASSERT_EQ(ci.FNBeginRegistrationReport(), 0);
    EXPECT_EQ(bench.device.state().fs.lastReportType, 1);

    ci.Set_WorkMode(0x21);
    ci.Set_TaxType(2);
    ci.Set_INN("7707083893");
    ci.Set_KKTRegistrationNumber("0000000001012345");
    ASSERT_EQ(ci.FNBuildRegistrationReport(), 0) << ci.Get_ResultCodeDescription();
    const auto report = bench.device.state().fs.lastReport;
    // The fields travel at fixed width, padded with spaces on the right: the 10-digit INN to 12
    // characters, the 16-digit registration number to 20.
    EXPECT_EQ(report.inn, "7707083893  ");
    EXPECT_EQ(report.rnm, "0000000001012345    ");
    EXPECT_EQ(report.taxCode, 2);
    EXPECT_EQ(report.workMode, 0x21);
    EXPECT_EQ(ci.Get_DocumentNumber(), 43u);
    // The simulator's sign carries the document number in its low part: 0x2B is 43. The string
    // property holds the same value in decimal.
    EXPECT_EQ(ci.Get_FiscalSign(), 0x5000002Bu);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "1342177323");

    ASSERT_EQ(ci.FNBeginRegistrationReport(), 0);
    // Only the reason code is new; the INN, tax type and work mode set for the first report are
    // not set again.
    ci.Set_RegistrationReasonCode(4);
    ASSERT_EQ(ci.FNBuildReregistrationReport(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.device.state().fs.lastReport.reasonCode, 4);
    EXPECT_EQ(ci.Get_DocumentNumber(), 44u);
}

TEST_F(FsStatus, ByteInputsOutOfRangeAreRefusedUnsent) {
    struct Case {
        const char* property;
        std::function<void()> set;
        Method method;
    };
    // These values lie outside 0 to 255. Cut to a byte, 256 would become 0, 300 would become 44
    // and -1 would become 255, so without the range check a plausible wrong value would reach the
    // device.
    const Case cases[] = {
        {"ReportTypeInt", [&] { ci.Set_ReportTypeInt(256); },
         &call<&classic_interface::FNBeginRegistrationReport>},
        {"WorkMode", [&] { ci.Set_WorkMode(-1); },
         &call<&classic_interface::FNBuildRegistrationReport>},
        {"TaxType", [&] { ci.Set_TaxType(300); },
         &call<&classic_interface::FNBuildRegistrationReport>},
        {"RegistrationReasonCode", [&] { ci.Set_RegistrationReasonCode(256); },
         &call<&classic_interface::FNBuildReregistrationReport>},
        {"RequestType", [&] { ci.Set_RequestType(-5); }, &call<&classic_interface::FNResetState>},
        {"RegistrationNumber", [&] { ci.Set_RegistrationNumber(256); },
         &call<&classic_interface::GetFiscalizationParameters>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // All six inputs go back to a valid value first. Otherwise the bad value of an earlier
        // case, such as WorkMode -1 before the TaxType case, could be the one refused and named in
        // the message.
        ci.Set_ReportTypeInt(0);
        ci.Set_WorkMode(0);
        ci.Set_TaxType(0);
        ci.Set_RegistrationReasonCode(0);
        ci.Set_RequestType(0);
        ci.Set_RegistrationNumber(0);
        c.set();
        bench.device.clearRequests();
        // The setter takes the bad value without complaint; the refusal comes from the method that
        // would send it, and the description names the property.
        EXPECT_EQ(c.method(ci), -9);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), std::string("Invalid property ") + c.property);
        EXPECT_TRUE(bench.device.requests().empty());
    }
}

TEST_F(FsStatus, CalculationReportGivesTheDocumentAndLocalMidnight) {
    ASSERT_EQ(ci.FNBeginCalculationStateReport(), 0);
    ASSERT_EQ(ci.FNBuildCalculationStateReport(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_DocumentNumber(), 0x80000002u);
    // This sign is above 0x7FFFFFFF, so both the number and its text must be treated as unsigned:
    // 3489660930, not a negative value.
    EXPECT_EQ(ci.Get_FiscalSign(), 0xD0000002u);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "3489660930");
    // The count is unconfirmedCount from fsState(). The date below comes from
    // firstDocumentDateTime, whose 08:05 is dropped to leave midnight.
    EXPECT_EQ(ci.Get_DocumentCount(), 3);
    EXPECT_EQ(ci.Get_Date(), local(2024, 1, 15));
}

TEST_F(FsStatus, AFiscalSignWithAllBitsSetReadsAsItsUnsignedText) {
    bench.device.overrideAnswer(0xFF06,
                                sim::Answer{0, {0x07, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}});
    // No report was begun here: the overridden answer stands in for the simulator's own handling.
    // Its eight bytes are two little-endian 32-bit numbers, 7 and then the sign.
    ASSERT_EQ(ci.FNBuildRegistrationReport(), 0);
    EXPECT_EQ(ci.Get_DocumentNumber(), 7u);
    EXPECT_EQ(ci.Get_FiscalSign(), 0xFFFFFFFFu);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "4294967295");
}

TEST_F(FsStatus, StateCommandsSendTheirCodes) {
    struct Case {
        const char* name;
        Method method;
        Codes codes;
    };
    // The order matters: the cancel succeeds because the command before it has begun a document,
    // while the same call after the loop is refused.
    const Case cases[] = {
        {"FNBeginOpenSession", &call<&classic_interface::FNBeginOpenSession>, {0xFF41}},
        {"FNCancelDocument", &call<&classic_interface::FNCancelDocument>, {0xFF08}},
        {"FNBeginCloseSession", &call<&classic_interface::FNBeginCloseSession>, {0xFF42}},
        {"FNResetState", &call<&classic_interface::FNResetState>, {0xFF07}},
        {"FNBeginCloseFiscalMode", &call<&classic_interface::FNBeginCloseFiscalMode>, {0xFF3D}},
        {"FNCloseFiscalMode", &call<&classic_interface::FNCloseFiscalMode>, {0xFF3E}},
    };
    // FNResetState sends this as its request byte, and the check after the loop finds it in the
    // simulator.
    ci.Set_RequestType(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        ASSERT_EQ(c.method(ci), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.requestCodes(), c.codes);
    }
    EXPECT_EQ(bench.device.state().fs.lastResetRequest, 3);
    // The mask compares this one bit and leaves the rest of the life state open.
    EXPECT_EQ(bench.device.state().fs.lifeState & 0x04, 0x04);
    EXPECT_EQ(ci.Get_OperatorNumber(), 1);

    // With no document open the FS refuses the cancel; the code is the device's.
    EXPECT_EQ(ci.FNCancelDocument(), 2);
}

}  // namespace fs_status_test
}  // namespace vestra
