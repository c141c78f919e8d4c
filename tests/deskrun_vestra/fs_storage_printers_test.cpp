// Golden output of the fiscal storage printers, as the console prints them.
#include "deskrun_vestra/fs_storage_printers.hpp"

#include <gtest/gtest.h>

#include "commands/fs_document_commands.hpp"
#include "commands/fs_status_commands.hpp"

namespace deskrun {
namespace fs_storage_printers_test {

// Builds an answer of the wanted type with a zero error and the given command code. The tests then
// fill in the fields, print the answer through make_response_map and format_response_map, and
// compare the whole text. The zero error matters: with a non-zero one the printers stop after the
// head, as the last test here shows. Whatever a printer reads beyond these two fields has to be
// set by the test itself.
template <class Response>
Response answered(std::uint16_t code) {
    Response r;
    r.error = 0;
    r.code = code;
    return r;
}

// The expected lines stand in the byte order of their keys, not in the order the fields are set.
// The numbered lines belong to the value of the key above them, so they stay under it. Life state
// 0x03 has bits 0 and 1 set, so its first two lines are true; warning 0x02 has only bit 1 set, so
// only its second line is.
TEST(FsStoragePrinters, StatusWithLifePhaseAndWarningBlocks) {
    auto r = answered<vestra::GetFsStatusCommandFields>(0xFF01);
    r.lifeState = 0x03;
    r.currentDocument = 0x10;
    r.documentData = 1;
    r.sessionState = 1;
    r.warningFlags = 0x02;
    // The order is year within the century, month, day, hour, minute: 25, 2, 1 prints as
    // 01.02.2025.
    r.dateTime = {25, 2, 1, 12, 30};
    r.fsNumber = "9999078900001234";
    // The largest 32-bit value; it would print as -1 if it went through a signed type.
    r.lastDocumentNumber = 4294967295u;
    EXPECT_EQ(format_response_map(make_response_map(r, add_fs_status_fields)),
              "Command\tFN status\n"
              "Current document\t16\n"
              "Document data\t1\n"
              "FN date and time\t01.02.2025 12:30\n"
              "FN number\t9999078900001234\n"
              "Last fiscal document number\t4294967295\n"
              "Life state stage\t3\n"
              " 01. FN adjustment completed\ttrue\n"
              " 02. Fiscal mode opened\ttrue\n"
              " 03. Fiscal mode closed\tfalse\n"
              " 04. Fiscal data transfer to OFD is finished\tfalse\n"
              "Session state \t1\n"
              "Warning flags\t2\n"
              " 01. Urgent replacement required(3 days left)\tfalse\n"
              " 02. Exhaustion of the resource COP(30 days left) \ttrue\n"
              " 03. Memory overflow (Archive is 90% full)\tfalse\n"
              " 04. OFD response timeout\tfalse");
}

// 0xF1 is 1111 0001 in binary: bit 0 makes the first line true, while bits 4 to 7 have no line and
// show up only in the 241. The function returns the value text alone, without a key or a closing
// line break.
TEST(FsStoragePrinters, HighFlagBitsCountOnlyInTheValue) {
    EXPECT_EQ(add_fs_warning_fields(0xF1),
              "241\n"
              " 01. Urgent replacement required(3 days left)\ttrue\n"
              " 02. Exhaustion of the resource COP(30 days left) \tfalse\n"
              " 03. Memory overflow (Archive is 90% full)\tfalse\n"
              " 04. OFD response timeout\tfalse");
}

TEST(FsStoragePrinters, VersionAndEndOfLife) {
    auto version = answered<vestra::GetFsVersionInfoCommandFields>(0xFF04);
    version.version = "fs \xC2\xE5\xF0 2 ";  // cp1251, trailing blank kept
    version.isDebug = 1;
    EXPECT_EQ(format_response_map(make_response_map(version, add_fs_version_fields)),
              "Command\tFN version\nis_debug\t1\nversion\tfs Вер 2 ");

    // The date has no time part here and prints without one. The count comes before the number
    // left because of key order, though it is set later.
    auto eol = answered<vestra::GetFsDurationCommandFields>(0xFF03);
    eol.endOfLife = {23, 5, 18};
    eol.registrationsLeft = 11;
    eol.registrationsCount = 1;
    EXPECT_EQ(format_response_map(make_response_map(eol, add_fs_duration_fields)),
              "Command\tFN EOL status\n"
              "EOL date\t18.05.2023\n"
              "registrations count\t1\n"
              "registrations left\t11");
}

// Unlike the life state and warning lines, these print the flag masked with the line's own bit,
// not true or false. So 0x05 gives 1 and 4, and 0xFF gives 1, 2, 4, 8, 16 and 32; bits 6 and 7
// count only in the 255.
TEST(FsStoragePrinters, ExchangeStatusLinesCarryTheBitValues) {
    struct Case {
        std::uint8_t flags;
        const char* lines;
    };
    const Case cases[] = {
        {0x05,
         "Exchange status\t5\n 01. Connected\t1\n 02. Message Fs to Fdo\t0\n"
         " 03. Waiting for Fdo answer\t4\n 04. Message Fdo to Fs\t0\n"
         " 05. Settings changed\t0\n 06. Waiting for Fs answer\t0\n"},
        {0xFF,
         "Exchange status\t255\n 01. Connected\t1\n 02. Message Fs to Fdo\t2\n"
         " 03. Waiting for Fdo answer\t4\n 04. Message Fdo to Fs\t8\n"
         " 05. Settings changed\t16\n 06. Waiting for Fs answer\t32\n"},
    };
    for (const Case& c : cases) {
        auto r = answered<vestra::GetInfoExchangeStatusCommandFields>(0xFF39);
        r.exchangeStatus = c.flags;
        r.messageReadingState = 1;
        // 300 does not fit in one byte, so a count cut to eight bits would print 44.
        r.messageCount = 300;
        r.firstDocumentNumber = 77;
        r.firstDocumentDateTime = {24, 12, 31, 23, 59};
        EXPECT_EQ(format_response_map(make_response_map(r, add_exchange_status_fields)),
                  std::string{"Command\tExchange status\n"} + c.lines +
                      "First document date and time\t31.12.2024 23:59\n"
                      "First in order document number\t77\n"
                      "Message quantity\t300\n"
                      "Message reading state\t1");
    }
}

TEST(FsStoragePrinters, CalculationReport) {
    auto r = answered<vestra::FsCalculationReportFields>(0xFF38);
    r.fdNumber = 43;
    r.fiscalMark = 4294967295u;
    r.unconfirmedCount = 2;
    // Day and month are padded to two digits: 9 January prints as 09.01.2025.
    r.firstUnconfirmedDate = {25, 1, 9};
    EXPECT_EQ(format_response_map(make_response_map(r, add_calculation_report_fields)),
              "Command\tBuild calculation report\n"
              "Document number\t43\n"
              "First unconfirmed document date\t09.01.2025\n"
              "Fiscal mark\t4294967295\n"
              "Unconfirmed documents\t2");
}

TEST(FsStoragePrinters, RefusedAnswersPrintTheHeadOnly) {
    auto r = answered<vestra::GetFsStatusCommandFields>(0xFF01);
    r.error = 2;
    // Set so that a printer that went on after the error would give itself away with a life state
    // line.
    r.lifeState = 3;
    EXPECT_EQ(format_response_map(make_response_map(r, add_fs_status_fields)),
              "Command\tFN status\nerror\t2");
}

}  // namespace fs_storage_printers_test
}  // namespace deskrun
