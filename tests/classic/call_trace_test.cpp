// The trace lines of property operations and methods, captured from the instance's logger.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "tests/classic/classic_bench.hpp"

namespace vestra {
namespace {

using Lines = std::vector<std::string>;

// Captures "level|message" lines of one instance's logger.
class TraceCapture {
  public:
    // Adds a sink to the instance's own logger, so the capture holds what is logged through it
    // from this moment on. Whatever must not appear in the lines has to run before the capture is
    // made.
    explicit TraceCapture(classic_interface& ci)
        : logger_(ci.impl().logger), sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        // Level and message only, with no time or logger name that would differ between runs. The
        // pattern is set on this sink alone, so the logger's other sinks keep theirs.
        sink_->set_pattern("%l|%v");
        // The logger's own list of sinks is changed without a lock, so no other thread may log
        // through it at this moment.
        logger_->sinks().push_back(sink_);
    }
    // Takes off the last sink, which is this one as long as captures on the same logger end in
    // reverse order and nothing else adds a sink meanwhile. If it stayed, a logger that outlives
    // the capture would write to a destroyed stream.
    ~TraceCapture() { logger_->sinks().pop_back(); }
    // A copy would remove a second sink when destroyed, and its sink_ would still write to the
    // original's stream.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Returns everything captured so far and clears nothing, so a later call repeats the earlier
    // lines. A message that contains a line feed would come back as several elements.
    Lines lines() const {
        Lines result;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

  private:
    // Shared, so the logger stays alive until the destructor has removed the sink from it.
    std::shared_ptr<spdlog::logger> logger_;
    // Declared before sink_, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the stream exists for the sink's whole life here.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// The lines are compared as a whole list, so an extra, missing or reordered line fails a case as
// well as a wrong text.
TEST(CallTrace, PropertyAndMethodLines) {
    struct Case {
        const char* what;
        std::function<void(classic_interface&)> setup;
        std::function<void(classic_interface&)> action;
        Lines expected;
    };
    const auto nothing = [](classic_interface&) {};
    // A write logs its argument before it acts and its outcome afterwards; a read logs the value
    // in its second line. The levels differ on failure: a property write reports it at trace
    // level, while a method reports it at debug level and adds the error text at error level. A
    // value without a name, such as CodePage 9, is still traced, as an empty pair of backticks.
    const Case cases[] = {
        {"an int write and read",
         nothing,
         [](auto& ci) {
             ci.Set_AccType(5);
             (void)ci.Get_AccType();
         },
         {"trace|Set_AccType(`5`)", "trace|Set_AccType() ok", "trace|Get_AccType()",
          "trace|Get_AccType() -> `5`"}},
        {"doubles: six digits in, shortest out",
         nothing,
         [](auto& ci) {
             // Seven significant digits: the incoming line rounds them to 1.23457e+06, while the
             // read prints 1234567. The rounding therefore belongs to the trace and does not touch
             // the stored value.
             ci.Set_Quantity(1234567.0);
             (void)ci.Get_Quantity();
             ci.Set_Quantity(0.1);
             ci.Set_Quantity(1e-5);
         },
         {"trace|Set_Quantity(`1.23457e+06`)", "trace|Set_Quantity() ok", "trace|Get_Quantity()",
          "trace|Get_Quantity() -> `1234567`", "trace|Set_Quantity(`0.1`)",
          "trace|Set_Quantity() ok", "trace|Set_Quantity(`1e-05`)", "trace|Set_Quantity() ok"}},
        {"bools as words",
         nothing,
         [](auto& ci) { ci.Set_LogOn(true); },
         {"trace|Set_LogOn(`true`)", "trace|Set_LogOn() ok"}},
        {"bytes as hex",
         nothing,
         [](auto& ci) {
             ci.Set_BlockData(ClassicBytes{0x01, 0xAB, 0xFF});
             // An empty array still gets its line, with nothing between the backticks.
             ci.Set_TLVData(ClassicBytes{});
         },
         {"trace|Set_BlockData(`01 AB FF`)", "trace|Set_BlockData() ok", "trace|Set_TLVData(``)",
          "trace|Set_TLVData() ok"}},
        {"texts as they are",
         nothing,
         [](auto& ci) { ci.Set_StringForPrinting("a{}b`,"); },
         {"trace|Set_StringForPrinting(`a{}b`,`)", "trace|Set_StringForPrinting() ok"}},
        {"enumerations by name, nothing without one",
         [](auto& ci) { ci.Set_CodePage(static_cast<CodePage>(9)); },
         [](auto& ci) {
             (void)ci.Get_CodePage();
             ci.Set_BarcodeAlignment(BarcodeAlignment::baRight);
         },
         {"trace|Get_CodePage()", "trace|Get_CodePage() -> ``",
          "trace|Set_BarcodeAlignment(`baRight`)", "trace|Set_BarcodeAlignment() ok"}},
        {"a setter's own lines stand between",
         nothing,
         [](auto& ci) { ci.Set_ConnectionType(static_cast<ConnectionType>(9)); },
         {"trace|Set_ConnectionType(``)",
          "warning|ConnectionType out of range. only [Local, Tcp] are valid",
          "debug|updated ConnectionURI:invalid://invalid?timeout=15000&protocol=v1",
          "trace|Set_ConnectionType() ok"}},
        {"a failing write",
         nothing,
         [](auto& ci) {
             try {
                 // A timeout that is not a number makes the setter throw. The exception is dropped
                 // because only the lines count here, and the "fail" line already proves that the
                 // write did not succeed.
                 ci.Set_ConnectionURI("serial://COM1?timeout=x");
             } catch (const std::exception&) {
             }
         },
         {"trace|Set_ConnectionURI(`serial://COM1?timeout=x`)", "trace|Set_ConnectionURI() fail"}},
        {"a method",
         nothing,
         [](auto& ci) { ci.ClearResult(); },
         {"trace|ClearResult()", "trace|ClearResult() ok"}},
        {"a method that fails reports it once",
         nothing,
         [](auto& ci) { ci.AboutBox(); },
         {"trace|AboutBox()", "debug|AboutBox() fail", "error|Not supported"}},
        {"nothing below the logger's level",
         [](auto& ci) { ci.impl().logger->set_level(spdlog::level::info); },
         [](auto& ci) {
             ci.Set_AccType(1);
             (void)ci.Get_AccType();
             ci.ClearResult();
         },
         {}},
    };
    for (const auto& c : cases) {
        // A new instance per case, so no value written by one case is already stored when the next
        // one starts.
        classic_interface ci("trace");
        c.setup(ci);
        // Attached after setup, so the calls that prepare a case leave no lines.
        TraceCapture capture(ci);
        c.action(ci);
        EXPECT_EQ(capture.lines(), c.expected) << c.what;
    }
}

// The four lines of a write and a read: the value as a stream with boolalpha prints it on the
// way in (doubles with six significant digits), in fmt's form on the way out (the shortest
// exact double).
Lines writeAndRead(const std::string& name, const std::string& in, const std::string& out) {
    return {"trace|Set_" + name + "(`" + in + "`)", "trace|Set_" + name + "() ok",
            "trace|Get_" + name + "()", "trace|Get_" + name + "() -> `" + out + "`"};
}

// Shares its name with the function above but builds the action instead of the lines; the member
// pointers select this overload. T comes from the setter alone, since std::remove_cvref_t<T>
// cannot be deduced from, and so a literal such as 7 or "{}" converts to the property's type. That
// type also drops the reference of a setter that takes one, which makes value a copy of its own. V
// is separate because a getter may return another type than the setter takes.
template <class T, class V>
std::function<void(classic_interface&)> writeAndRead(void (classic_interface::*set)(T),
                                                     V (classic_interface::*get)(),
                                                     std::remove_cvref_t<T> value) {
    // Captures by copy, because the action runs after this function has returned and its
    // parameters are gone.
    return [=](classic_interface& ci) {
        (ci.*set)(value);
        (void)(ci.*get)();
    };
}

// A value goes through a write and a read in each case, and both formats are fixed to the byte, so
// a change in how either side prints a type is noticed here.
TEST(CallTrace, EveryValueKindByteForByte) {
    using ci = classic_interface;
    // Negating a NaN flips its sign bit only, yet the trace shows it, as "nan" and "-nan".
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(classic_interface&)> action;
        Lines expected;
    };
    // 0.1 + 0.2 is not exactly 0.3 in a double: six digits hide the tail and the shortest exact
    // form shows it. 999999 fits into six digits, but 999999.5 rounds up to 1e+06. 5e-324 is the
    // smallest positive double, which six digits print as 4.94066e-324. The integer cases use the
    // limits of their types. DelayOnDisconnect is written as 7 and read as 1, so the two lines of
    // a property need not agree. Credentials give *** in both directions.
    const Case cases[] = {
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 0.1 + 0.2),
         writeAndRead("Quantity", "0.3", "0.30000000000000004")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 1e20),
         writeAndRead("Quantity", "1e+20", "1e+20")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 1.5),
         writeAndRead("Quantity", "1.5", "1.5")},
        // A write of -0 over 0 keeps the stored 0 (equal values): over 1 it is stored.
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, -0.0),
         writeAndRead("Quantity", "-0", "0")},
        {[](classic_interface& c) {
             c.Set_Quantity(1);
             c.Set_Quantity(-0.0);
             (void)c.Get_Quantity();
         },
         Lines{"trace|Set_Quantity(`1`)", "trace|Set_Quantity() ok", "trace|Set_Quantity(`-0`)",
               "trace|Set_Quantity() ok", "trace|Get_Quantity()", "trace|Get_Quantity() -> `-0`"}},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, kNaN),
         writeAndRead("Quantity", "nan", "nan")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, -kNaN),
         writeAndRead("Quantity", "-nan", "-nan")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, kInf),
         writeAndRead("Quantity", "inf", "inf")},
        {writeAndRead(&ci::Set_DiscountOnCheck, &ci::Get_DiscountOnCheck, -kInf),
         writeAndRead("DiscountOnCheck", "-inf", "-inf")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 999999.0),
         writeAndRead("Quantity", "999999", "999999")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, -999999.0),
         writeAndRead("Quantity", "-999999", "-999999")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 1e6),
         writeAndRead("Quantity", "1e+06", "1000000")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 999999.5),
         writeAndRead("Quantity", "1e+06", "999999.5")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, -3.0),
         writeAndRead("Quantity", "-3", "-3")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 123456.7),
         writeAndRead("Quantity", "123457", "123456.7")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 0.000123456789),
         writeAndRead("Quantity", "0.000123457", "0.000123456789")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 5e-324),
         writeAndRead("Quantity", "4.94066e-324", "5e-324")},
        {writeAndRead(&ci::Set_Quantity, &ci::Get_Quantity, 1e100),
         writeAndRead("Quantity", "1e+100", "1e+100")},
        {writeAndRead(&ci::Set_CheckType, &ci::Get_CheckType, std::numeric_limits<int>::min()),
         writeAndRead("CheckType", "-2147483648", "-2147483648")},
        {writeAndRead(&ci::Set_DocumentNumber, &ci::Get_DocumentNumber, 4294967295u),
         writeAndRead("DocumentNumber", "4294967295", "4294967295")},
        {writeAndRead(&ci::Set_Price, &ci::Get_Price, std::numeric_limits<std::int64_t>::min()),
         writeAndRead("Price", "-9223372036854775808", "-9223372036854775808")},
        {writeAndRead(&ci::Set_TagValueInt, &ci::Get_TagValueInt,
                      std::numeric_limits<std::uint64_t>::max()),
         writeAndRead("TagValueInt", "18446744073709551615", "18446744073709551615")},
        {writeAndRead(&ci::Set_DelayOnDisconnect, &ci::Get_DelayOnDisconnect, 7),
         writeAndRead("DelayOnDisconnect", "7", "1")},
        {writeAndRead(&ci::Set_CutType, &ci::Get_CutType, false),
         writeAndRead("CutType", "false", "false")},
        {writeAndRead(&ci::Set_CutType, &ci::Get_CutType, true),
         writeAndRead("CutType", "true", "true")},
        {writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting, ""),
         writeAndRead("StringForPrinting", "", "")},
        {writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting,
                      "{} {0} {:>9} %s %d \\ `"),
         writeAndRead("StringForPrinting", "{} {0} {:>9} %s %d \\ `", "{} {0} {:>9} %s %d \\ `")},
        {writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting, "Товар 1"),
         writeAndRead("StringForPrinting", "Товар 1", "Товар 1")},
        {writeAndRead(&ci::Set_BlockData, &ci::Get_BlockData, ClassicBytes{0x00}),
         writeAndRead("BlockData", "00", "00")},
        {writeAndRead(&ci::Set_TLVData, &ci::Get_TLVData, ClassicBytes{0x0F, 0xF0, 0x5a, 0xC3}),
         writeAndRead("TLVData", "0F F0 5A C3", "0F F0 5A C3")},
        {writeAndRead(&ci::Set_FinishDocumentMode, &ci::Get_FinishDocumentMode,
                      FinishDocumentMode::fdmTrailerEnabled),
         writeAndRead("FinishDocumentMode", "fdmTrailerEnabled", "fdmTrailerEnabled")},
        {writeAndRead(&ci::Set_BinaryConversion, &ci::Get_BinaryConversion,
                      BinaryConversion::BINARY_CONVERSION_HEX),
         writeAndRead("BinaryConversion", "BINARY_CONVERSION_HEX", "BINARY_CONVERSION_HEX")},
        {writeAndRead(&ci::Set_CodePage, &ci::Get_CodePage, CodePage::CODE_PAGE_RUSSIAN),
         writeAndRead("CodePage", "CODE_PAGE_RUSSIAN", "CODE_PAGE_RUSSIAN")},
        {writeAndRead(&ci::Set_BarcodeAlignment, &ci::Get_BarcodeAlignment,
                      static_cast<BarcodeAlignment>(-1)),
         writeAndRead("BarcodeAlignment", "", "")},
        {writeAndRead(&ci::Set_Password, &ci::Get_Password, 30),
         writeAndRead("Password", "***", "***")},
        {writeAndRead(&ci::Set_AuthData, &ci::Get_AuthData, ClassicBytes{0x01}),
         writeAndRead("AuthData", "***", "***")},
        {writeAndRead(&ci::Set_Token, &ci::Get_Token, "{}"), writeAndRead("Token", "***", "***")},
    };
    for (const auto& c : cases) {
        // Starts from initial values, which the first -0.0 case relies on: it needs a stored 0 to
        // write over.
        classic_interface ci("kinds");
        TraceCapture capture(ci);
        c.action(ci);
        EXPECT_EQ(capture.lines(), c.expected);
    }
}

// Repeats a text of any length. The fill constructor of std::string repeats a single char, which
// is not enough for "AB " or for a letter that takes two bytes in UTF-8.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// A text or byte array longer than 4 KiB is traced by its first 4 KiB and its whole length, on
// the way in and out; one of 4 KiB stays whole. A cut never ends inside a UTF-8 sequence.
TEST(CallTrace, LongValuesAreCutWithTheirLength) {
    using ci = classic_interface;
    // Exactly 4 KiB, the longest text that is still traced whole.
    const std::string whole(4096, 'a');
    // One byte more: 4096 bytes are kept, and the mark with the full length is added after them.
    // The traced text is therefore longer than the limit itself.
    const std::string cut = whole + "\u2026 (4097 bytes)";
    // 4097 bytes: byte 4096 is the second one of the last letter.
    const std::string letters = "a" + repeated("\u044f", 2048);
    // Cutting at 4096 would keep half of the last letter, so the cut moves back to 1 + 2047 * 2 =
    // 4095 bytes. The length given is still that of the whole text, 1 + 2048 * 2 = 4097.
    const std::string lettersCut = "a" + repeated("\u044f", 2047) + "\u2026 (4097 bytes)";
    // The limit counts the bytes of the value and not the characters printed: 4096 bytes stay
    // whole although their hex form takes 4095 * 3 + 2 = 12287 characters.
    const std::string hexWhole = repeated("AB ", 4095) + "AB";
    struct Case {
        const char* what;
        std::function<void(classic_interface&)> action;
        Lines expected;
    };
    const Case cases[] = {
        {"a text of 4 KiB",
         writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting, whole),
         writeAndRead("StringForPrinting", whole, whole)},
        {"a text one byte longer",
         writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting, whole + "b"),
         writeAndRead("StringForPrinting", cut, cut)},
        {"a text cut before a letter",
         writeAndRead(&ci::Set_StringForPrinting, &ci::Get_StringForPrinting, letters),
         writeAndRead("StringForPrinting", lettersCut, lettersCut)},
        {"bytes of 4 KiB",
         writeAndRead(&ci::Set_TLVData, &ci::Get_TLVData, ClassicBytes(4096, 0xAB)),
         writeAndRead("TLVData", hexWhole, hexWhole)},
        {"bytes one longer",
         writeAndRead(&ci::Set_TLVData, &ci::Get_TLVData, ClassicBytes(4097, 0xAB)),
         writeAndRead("TLVData", hexWhole + "\u2026 (4097 bytes)",
                      hexWhole + "\u2026 (4097 bytes)")},
        {"a refused write of 8 MiB",
         [](classic_interface& c) {
             // 8u << 20 is 8388608 bytes. The incoming line is written, already cut, before the
             // setter refuses the text. Expecting the exception inside the action keeps it from
             // ending the test before the lines are compared.
             EXPECT_THROW(c.Set_StringForPrinting(std::string(8u << 20, 'x')), std::exception);
         },
         Lines{
             "trace|Set_StringForPrinting(`" + std::string(4096, 'x') + "\u2026 (8388608 bytes)`)",
             "trace|Set_StringForPrinting() fail"}},
    };
    for (const auto& c : cases) {
        // Not named ci, because that is an alias of the type in this test.
        classic_interface iface("long");
        TraceCapture capture(iface);
        c.action(iface);
        EXPECT_EQ(capture.lines(), c.expected) << c.what;
    }
}

// The URI a connection setter rebuilds holds the client's host texts: its line is cut alike.
TEST(CallTrace, ARebuiltUriIsLoggedCut) {
    classic_interface ci("uri");
    // Done before the capture starts, so only the lines of Set_ComputerName are collected.
    ci.Set_ConnectionType(ConnectionType::Tcp);
    const std::string host(5000, 'h');
    // The port, timeout and protocol are the instance's initial values, as nothing here sets them.
    const std::string uri = "tcp://" + host + ":7778?timeout=15000&protocol=v1";
    TraceCapture capture(ci);
    ci.Set_ComputerName(host);
    const Lines lines = capture.lines();
    // Incoming value, rebuilt URI and outcome. It is an ASSERT because the next check indexes the
    // list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "debug|updated ConnectionURI:" + uri.substr(0, 4096) + "\u2026 (" +
                            std::to_string(uri.size()) + " bytes)");
    // Only the log line is shortened; the property keeps the URI in full.
    EXPECT_EQ(ci.Get_ConnectionURI(), uri);
}

// Gives each credential a value that is easy to search for and then looks for all of them in every
// captured line. The reads in between show that masking changes the trace and not the stored
// value.
TEST(CallTrace, CredentialsNeverEnterTheTrace) {
    classic_interface ci("secrets");
    TraceCapture capture(ci);
    ci.Set_Password(987654);
    EXPECT_EQ(ci.Get_Password(), 987654u);
    ci.Set_SysAdminPassword(876543);
    ci.Set_SCPassword(765432);
    ci.Set_NewSCPassword(654321);
    ci.Set_NewPasswordTI(543210);
    ci.Set_CashControlPassword(432109);
    ci.Set_LDSysAdminPassword(321098);
    (void)ci.Get_EnteredTaxPassword();
    ci.Set_Token("tok-secret-value");
    ci.Set_AuthData(ClassicBytes{0xDE, 0xAD});
    EXPECT_EQ(ci.Get_AuthData(), (ClassicBytes{0xDE, 0xAD}));
    // An empty credential is masked like any other, so the trace does not even tell that it is
    // empty. The last two lines are checked for this.
    ci.Set_AuthData(ClassicBytes{});

    const Lines lines = capture.lines();
    // With no lines at all, the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        // AuthData is searched for as "DE AD", the hex form in which the trace prints byte arrays.
        for (const char* secret : {"987654", "876543", "765432", "654321", "543210", "432109",
                                   "321098", "tok-secret", "DE AD"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    EXPECT_EQ(lines[0], "trace|Set_Password(`***`)");
    EXPECT_EQ(lines[3], "trace|Get_Password() -> `***`");
    EXPECT_EQ(lines.back(), "trace|Set_AuthData() ok");
    EXPECT_EQ(lines[lines.size() - 2], "trace|Set_AuthData(`***`)");
}

// The table value properties are credentials while they hold a password field's value: while
// the address names table 2's field 1, and after a ReadTable of it until another field is read.
TEST(CallTrace, PasswordFieldValuesNeverEnterTheTrace) {
    test::ClassicBench bench;
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
    TraceCapture capture(ci);
    // The address is set before the value because masking depends on which field it names at that
    // moment. With the value set first, the number would be traced in plain form.
    ci.Set_TableNumber(2);
    ci.Set_RowNumber(2);
    ci.Set_FieldNumber(1);
    ci.Set_ValueOfFieldInteger(24681357);
    ASSERT_EQ(ci.WriteTable(), 0) << ci.Get_ResultCodeDescription();
    // The string property is masked as well, although the field itself holds a number.
    ci.Set_ValueOfFieldString("13572468");
    // Clears the number written above, so that the one found later must have come from the device.
    ci.Set_ValueOfFieldInteger(0);
    ASSERT_EQ(ci.ReadTable(), 0);
    // Moves the address away from the password field while the value property still holds the
    // password. From here on only the memory of the last read can keep it masked.
    ci.Set_TableNumber(1);
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), 24681357);
    (void)ci.Get_ValueOfFieldString();
    Lines lines = capture.lines();
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("24681357"), std::string::npos) << line;
        EXPECT_EQ(line.find("13572468"), std::string::npos) << line;
    }
    // The search above would also pass if these calls had logged nothing, so the masked lines
    // themselves must be present.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "trace|Set_ValueOfFieldInteger(`***`)"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "trace|Get_ValueOfFieldInteger() -> `***`"),
              lines.end());

    // Another field read makes them plain values again.
    ci.Set_RowNumber(1);
    ci.Set_FieldNumber(2);
    // TableNumber is already 1, so this reads row 1, field 2 of table 1, whose value is 1440.
    ASSERT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), 1440);
    lines = capture.lines();
    // The capture still holds the lines of the first half, so only the newest one is looked at.
    EXPECT_EQ(lines.back(), "trace|Get_ValueOfFieldInteger() -> `1440`");
}

}  // namespace
}  // namespace vestra
