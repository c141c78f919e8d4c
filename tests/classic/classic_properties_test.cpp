// The properties of a classic interface: initial values, the two names of one cell, the hex
// twins, the written callback and written-names tracking.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classic/call_trace.hpp"
#include "classic/classic_catalogue.hpp"
#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "commands/default_settings.hpp"

namespace vestra {
namespace {

using Reader = std::function<std::string(classic_interface&)>;

// Every property's Get_ operation, its value in the trace form ("`value`").
const std::map<std::string, Reader>& readers() {
    // The lambda runs once, on the first call, and later calls hand out the same map by reference.
    // The property list is included in the middle of its body, so each entry turns into a
    // statement there.
    static const std::map<std::string, Reader> table = [] {
        std::map<std::string, Reader> r;
// An entry supplies its name twice: as the map key and as the tail of the getter. Tax1 becomes
// r["Tax1"] with a lambda calling Get_Tax1. The other four macro arguments are dropped, and an
// entry without a matching getter does not compile.
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    r[#name] = [](classic_interface& ci) { return formatTraceResult(ci.Get_##name()); };
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
        return r;
    }();
    return table;
}

// Gives the trace text of a property that holds its kind's zero value. Enumerated kinds print an
// enumerator's name instead of a number, so a new kind that prints a name needs its own case here.
std::string zeroForm(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::Bool:
            return "`false`";
        case PropertyKind::String:
        case PropertyKind::Bytes:
            return "``";
        case PropertyKind::ConnectionType:
            return "`Local`";
        case PropertyKind::BarcodeAlignment:
            return "`baCenter`";
        case PropertyKind::BinaryConversion:
            return "`BINARY_CONVERSION_NONE`";
        case PropertyKind::CodePage:
            return "`CODE_PAGE_DEFAULT`";
        case PropertyKind::FinishDocumentMode:
            return "`fdmTrailerDisabled`";
        // Kinds not named above are expected to print a plain zero.
        default:
            return "`0`";
    }
}

TEST(ClassicProperties, FreshInstanceReadsInitialValues) {
    classic_interface ci("initial");
    const std::string address = fmt::format("`{}`", settings::deviceAddress());
    // Holds the properties whose first value is not the zero of their kind. Addresses and
    // passwords come from the settings functions, so the expectations follow the configured
    // defaults and are not repeated here as literals.
    const std::map<std::string, std::string> special{
        {"ComputerName", address},
        {"IPAddress", address},
        {"DriverVersion", "`1.6.0.410`"},
        {"OFDServer", fmt::format("`{}`", settings::ofdServerAddress())},
        {"ConnectionURI", "`serial://COM0?baudrate=4800&timeout=15000`"},
        {"BaudRate", "`1`"},
        {"Timeout", "`15000`"},
        {"FontType", "`1`"},
        {"TCPPort", "`7778`"},
        {"PayDepartment", "`15`"},
        {"RealPayDepartment", "`1`"},
        {"FeedLineCount", "`3`"},
        {"ModelParamCount", "`84`"},
        {"WaitForPrintingDelay", "`1000`"},
        {"CommandRetryCount", "`3`"},
        {"ConnectionTimeout", "`15000`"},
        {"SearchTimeout", "`200`"},
        {"TCPConnectionTimeout", "`2000`"},
        {"OFDPollPeriod", "`30`"},
        {"OFDPort", "`19082`"},
        {"ICSPollPeriod", "`60`"},
        {"OFDReadTimeout", "`10000`"},
        {"SysAdminPassword", fmt::format("`{}`", settings::sysAdminPassword())},
        {"Password", fmt::format("`{}`", settings::operatorPassword())},
        {"UseReceiptRibbon", "`true`"},
        {"LineSwapBytes", "`true`"},
        {"RequestErrorDescription", "`true`"},
        {"CheckFMConnection", "`true`"},
        {"AutoSensorValues", "`true`"},
        {"EnableTillmarkMarkCompatibility", "`true`"},
        {"Numerator", "`1`"},
        {"Denominator", "`1`"},
        {"WaitForPrintingTimeout", "`300000`"},
    };
    // The map keeps one entry per name, so a repeated name would lower this count. Adding or
    // removing a property in the list means changing the number too.
    ASSERT_EQ(readers().size(), 749u);
    for (const auto& p : kClassicProperties) {
        // An entry in special wins over the zero form. The lookup in readers() uses at(), which
        // throws when a catalogued name has no getter in the table, and that fails the test.
        const auto it = special.find(std::string(p.name));
        const std::string expected = it != special.end() ? it->second : zeroForm(p.kind);
        EXPECT_EQ(readers().at(std::string(p.name))(ci), expected) << p.name;
    }
    // The loop compares the initial URI only as text. This checks that the separately stored port
    // path agrees with the COM0 in it.
    EXPECT_EQ(ci.impl().ComPath.get(), "COM0");
}

TEST(ClassicProperties, AutoEoDHasTwoNamesAndOneCell) {
    classic_interface ci("alias");
    std::vector<std::string> written;
    // The callback appends by reference, so written holds the names in the order of the writes.
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });

    ci.Set_AutoOFDExchange(true);
    EXPECT_TRUE(ci.Get_AutoEoD());
    EXPECT_TRUE(ci.Get_AutoOFDExchange());
    // Setting the value it already holds does nothing at all.
    ci.Set_AutoEoD(true);
    // A real change through the other name, after the repeated write above was ignored.
    ci.Set_AutoEoD(false);
    EXPECT_FALSE(ci.Get_AutoOFDExchange());
    // Three sets give two entries: the repeat is silent, and the write made as AutoOFDExchange is
    // reported as AutoEoD as well.
    EXPECT_EQ(written, (std::vector<std::string>{"AutoEoD", "AutoEoD"}));
}

TEST(ClassicProperties, DelayOnDisconnectIsAFlagReadAsInteger) {
    classic_interface ci("flag");
    // One instance takes all three values in turn, so the 0 in the middle also shows that a set
    // flag can be cleared. Any non-zero input reads back as 1, negative ones included: -3 gives 1.
    for (const auto& [written, read] : std::vector<std::pair<int, int>>{{7, 1}, {0, 0}, {-3, 1}}) {
        ci.Set_DelayOnDisconnect(written);
        EXPECT_EQ(ci.Get_DelayOnDisconnect(), read) << written;
    }
}

TEST(ClassicProperties, HexTwinsStayInStep) {
    using Bytes = ClassicBytes;
    // A case writes one property of a pair and reads the other, or both, as text.
    struct Case {
        const char* what;
        std::function<void(classic_interface&)> write;
        std::function<std::string(classic_interface&)> read;
        std::string expected;
    };
    // Hex parsing gathers digits in pairs and ignores everything else. "0x12" leaves the digits 0,
    // 1, 2: the pair 01 becomes one byte and the lone 2 is dropped. Not every pair works both
    // ways: LineDataHex fills LineData, but LineData does not fill LineDataHex. BlockDataHex keeps
    // the text it was given, while the bytes print in upper case with spaces.
    const Case cases[] = {
        {"BarCode text gives its hex", [](auto& ci) { ci.Set_BarCode("AB"); },
         [](auto& ci) { return ci.Get_BarcodeHex(); }, "41 42"},
        {"BarcodeHex gives the text", [](auto& ci) { ci.Set_BarcodeHex("41 42"); },
         [](auto& ci) { return ci.Get_BarCode(); }, "AB"},
        {"non-digits skipped, lone digit dropped", [](auto& ci) { ci.Set_BarcodeHex("0x12"); },
         [](auto& ci) { return ci.Get_BarCode(); }, std::string(1, '\x01')},
        {"a zero byte is kept", [](auto& ci) { ci.Set_BarcodeHex("4100"); },
         [](auto& ci) { return ci.Get_BarCode(); }, std::string("A\0", 2)},
        {"BlockDataHex ABC", [](auto& ci) { ci.Set_BlockDataHex("ABC"); },
         [](auto& ci) { return formatTraceResult(ci.Get_BlockData()); }, "`AB`"},
        {"BlockDataHex keeps its own text", [](auto& ci) { ci.Set_BlockDataHex("0a1b"); },
         [](auto& ci) { return ci.Get_BlockDataHex() + formatTraceResult(ci.Get_BlockData()); },
         "0a1b`0A 1B`"},
        {"empty BlockData", [](auto& ci) { ci.Set_BlockData(Bytes{}); },
         [](auto& ci) { return ci.Get_BlockDataHex(); }, ""},
        {"TLVDataHex with separators", [](auto& ci) { ci.Set_TLVDataHex("01:02-03"); },
         [](auto& ci) { return formatTraceResult(ci.Get_TLVData()); }, "`01 02 03`"},
        {"RandomSequence gives its hex",
         [](auto& ci) {
             ci.Set_RandomSequence(Bytes{1, 2});
         },
         [](auto& ci) { return ci.Get_RandomSequenceHex(); }, "01 02"},
        {"LineDataHex gives LineData", [](auto& ci) { ci.Set_LineDataHex("4142"); },
         [](auto& ci) { return ci.Get_LineData(); }, "AB"},
        {"LineData leaves LineDataHex", [](auto& ci) { ci.Set_LineData("xyz"); },
         [](auto& ci) { return ci.Get_LineDataHex(); }, ""},
    };
    // A new instance per case keeps a value left by an earlier write from passing as the twin's
    // result.
    for (const auto& c : cases) {
        classic_interface ci("twins");
        c.write(ci);
        EXPECT_EQ(c.read(ci), c.expected) << c.what;
    }

    // The input mode follows whichever of the two barcode properties was written last: 0 after the
    // hex form, 1 after the text form.
    classic_interface ci("mode");
    ci.Set_BarcodeHex("41");
    EXPECT_EQ(ci.impl().barcodeInputMode, 0);
    ci.Set_BarCode("A");
    EXPECT_EQ(ci.impl().barcodeInputMode, 1);
    // The explicit length makes the string exactly two bytes. 0xFF is negative where char is
    // signed, so the expected "FF" also shows that the sign does not leak into the hex.
    ci.impl().updateDataBlock(std::string("\x0A\xFF", 2));
    EXPECT_EQ(ci.Get_DataBlockHex(), "0A FF");
}

TEST(ClassicProperties, WrittenCallbackSeesEveryWriteAndBothResultsOfACall) {
    classic_interface ci("callback");
    std::vector<std::string> written;
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    // Unlike AutoEoD, this property reports a write even when the value is unchanged, so the two
    // equal sets give two entries.
    ci.Set_Department(3);
    ci.Set_Department(3);
    (void)ci.Get_Department();
    // A successful call reports its code and description, which are the third and fourth names in
    // the list below.
    EXPECT_EQ(ci.ClearResult(), 0);
    // The failing call reports four names, starting with ErrorDescription and ending with
    // Connected.
    EXPECT_EQ(ci.AboutBox(), -12);
    // An empty function switches reporting off, so the write of 4 must leave no further Department
    // entry.
    ci.setWrittenCallback({});
    ci.Set_Department(4);
    // A code the driver made puts its own text in ErrorDescription first.
    EXPECT_EQ(written,
              (std::vector<std::string>{"Department", "Department", "ResultCode",
                                        "ResultCodeDescription", "ErrorDescription", "ResultCode",
                                        "ResultCodeDescription", "Connected"}));
}

// With tracking on, a method sees the inputs written since the previous call ended; the end of
// every call forgets every name, so afterwards only a failure's own writes read as written.
TEST(ClassicProperties, WrittenTrackingForgetsNamesAtTheEndOfEveryCall) {
    classic_interface ci("tracking");
    // Tracking changes what the getters return, not what is stored: a name that is not marked as
    // written reads as its initial value.
    ci.impl().writtenTracking = true;
    ci.Set_ModelParamNumber(64);
    EXPECT_EQ(ci.Get_ModelParamNumber(), 64);
    (void)ci.Get_ModelParamNumber();  // reading records nothing and forgets nothing
    EXPECT_EQ(ci.Get_ModelParamNumber(), 64);
    EXPECT_EQ(ci.ReadModelParamDescription(), 0);
    // The call consumed the 64 and then forgot the name, so the getter falls back to 0. The call's
    // own outputs are forgotten too, so the description it produced reads as empty.
    EXPECT_EQ(ci.Get_ModelParamNumber(), 0);
    EXPECT_EQ(ci.Get_ModelParamDescription(), "");
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "");

    // Written before the previous call: this call reads the initial value 0.
    EXPECT_EQ(ci.ReadModelParamDescription(), 0);
    ci.impl().writtenTracking = false;
    // This text belongs to parameter 0, which the second call used, although the stored number is
    // still 64.
    EXPECT_EQ(ci.Get_ModelParamDescription(), "Journal tape weight sensor");
    EXPECT_EQ(ci.Get_ModelParamNumber(), 64);  // the stored value shows again
    ci.impl().writtenTracking = true;

    // A failed call leaves its failure readable, and nothing else.
    ci.Set_ModelParamNumber(84);
    // 84 equals the initial ModelParamCount and 0 is accepted, so this is the first number past
    // the end of a range that starts at zero.
    EXPECT_EQ(ci.ReadModelParamDescription(), -9);
    EXPECT_EQ(ci.Get_ResultCode(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property ModelParamNumber");
    EXPECT_FALSE(ci.Get_Connected());
    // The rejected input is forgotten just as an accepted one is; only the result fields written
    // by the failure stay marked.
    EXPECT_EQ(ci.Get_ModelParamNumber(), 0);
}

// Setters do no range checking, so a bad value is kept and can be read back until some method uses
// it.
TEST(ClassicProperties, ValuesOutsideAMethodsRangeAreStoredAsGiven) {
    classic_interface ci("store");
    ci.Set_Tax1(-1);
    ci.Set_Summ1(-1);
    ci.Set_CodePage(static_cast<CodePage>(9));
    ci.Set_Quantity(-0.0);
    EXPECT_EQ(ci.Get_Tax1(), -1);
    EXPECT_EQ(ci.Get_Summ1(), -1);
    EXPECT_EQ(static_cast<int>(ci.Get_CodePage()), 9);
    // Negative and positive zero compare equal, so this accepts either sign.
    EXPECT_EQ(ci.Get_Quantity(), 0.0);
}

}  // namespace
}  // namespace vestra
