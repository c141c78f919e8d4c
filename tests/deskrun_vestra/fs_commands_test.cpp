// The fiscal storage document and registration commands, run as the console program against
// the simulator (TCP, V1 and V2) and offline.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/hex_text.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/sim_fs_documents.hpp"

namespace deskrun_test {
namespace fs_commands_test {

// Tests that loop over this build a new FsDevice for each protocol, so no state passes from one to
// the other.
constexpr sim::Protocol kProtocols[] = {sim::Protocol::V1, sim::Protocol::V2};

// The simulator with the sample archive, on 127.0.0.1.
struct FsDevice {
    sim::DeviceSimulator device;
    std::unique_ptr<sim::TcpFrontEnd> tcp;
    std::string uri;

    // The archive is loaded before the front end is created, so a client that can connect finds
    // the documents in place. That order is why tcp is a pointer filled in here.
    explicit FsDevice(sim::Protocol protocol) {
        device.updateState([](sim::DeviceState& s) {
            sim::fillSampleArchive(s.fs);
            s.fs.tlvPortion = 32;
        });
        tcp = std::make_unique<sim::TcpFrontEnd>(device, protocol);
        uri = tcp->uri("timeout=3000");
    }
    ~FsDevice() { tcp.reset(); }

    // Empty arguments are left out and not passed as empty strings, so a call without args tests
    // the console's default. The options follow the positional arguments.
    ProcessResult run(const std::string& command, const std::string& args = "",
                      const std::string& params = "") const {
        std::vector<std::string> argv{command};
        if (!args.empty()) argv.push_back(args);
        if (!params.empty()) argv.push_back(params);
        for (const char* option : {"-a", uri.c_str(), "-p", "30"}) argv.push_back(option);
        return runProcess(deskrunPath(), argv, consoleOptions());
    }
};

// Each field is a tag and a length of two bytes each, low byte first, then the value: 10 04 is
// 0x0410 = 1040, length 4, value 15. Field 1059 is a container of 14 bytes with two fields inside,
// 4 + 4 and 4 + 2. In the last one, 02 96 means 150 with two decimals, so 1.5.
const std::string kReceiptHex =
    "10 04 04 00 0F 00 00 00 1E 04 01 00 01 23 04 0E 00 06 04 04 00 95 AB A5 A1 FF 03 02 00 02 "
    "96";

TEST(FsConsoleOffline, ParsedDocumentsPrintWithoutADevice) {
    auto options = consoleOptions();
    // Neither the address nor the password could be used, so success shows that offline parsing
    // depends on neither. The "-a x" added to each run makes the same point for the option.
    options.env["VESTRA_CT_URL"] = "tcp://127.0.0.1:1?timeout=100";
    options.env["VESTRA_CT_PASSWORD"] = "not a number";
    struct Case {
        const char* command;
        std::string args;
        const char* out;
    };
    // Text output indents nested fields by one space and puts a blank line after each top-level
    // field. JSON output gives one object per line, with nested fields in an array. An empty
    // document is a success with no output.
    const Case cases[] = {
        {"fs-parse-doc-classic", kReceiptHex,
         "1040,НОМЕР ФД:15\n\n"
         "1054,ПРИЗН. РАСЧЕТА:Приход\n\n"
         "1059,ПРЕДМ. РАСЧЕТА\n"
         " 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Хлеб\n"
         " 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.5\n\n"},
        {"fs-parse-doc-json", kReceiptHex,
         "{\"tag\":1040,\"desc\":\"НОМЕР ФД\",\"value\":\"15\"}\n"
         "{\"tag\":1054,\"desc\":\"ПРИЗН. РАСЧЕТА\",\"value\":\"Приход\"}\n"
         "{\"tag\":1059,\"desc\":\"ПРЕДМ. РАСЧЕТА\",\"value\":["
         "{\"tag\":1030,\"desc\":\"НАИМЕН. ПРЕДМ. РАСЧЕТА\",\"value\":\"Хлеб\"},"
         "{\"tag\":1023,\"desc\":\"КОЛ-ВО ПРЕДМ. РАСЧЕТА\",\"value\":\"1.5\"}]}\n"},
        {"fs-parse-doc-json", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = runProcess(deskrunPath(), {c.command, c.args, "-a", "x"}, options);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // E7 03 is tag 999, complete but unknown. The second field announces five bytes and has four.
    const std::pair<const char*, const char*> failures[] = {
        {"E7 03 01 00 01", "Unknown tag 999\n"},
        {"10 04 05 00 0F 00 00 00", "tlv data less then expected\n"},
    };
    for (const auto& [hex, err] : failures) {
        const auto r = runProcess(deskrunPath(), {"fs-parse-doc-classic", hex}, options);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
    }
}

TEST(FsConsole, StoredDocumentsAsTextAndJson) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(sim::protocolName(protocol));
        FsDevice fs(protocol);
        auto r = fs.run("fs-get-doc-classic", "4");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out,
                  "КАССОВЫЙ ЧЕК\n"
                  "1040,НОМЕР ФД:4\n"
                  "1054,ПРИЗН. РАСЧЕТА:Возврат прихозда\n"
                  "1059,ПРЕДМ. РАСЧЕТА\n"
                  " 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Хлеб\n"
                  " 1079,ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.:50.25\n"
                  " 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.5\n"
                  " 1043,СТОИМ. ПРЕДМ. РАСЧЕТА:75.38\n"
                  "1020,СУММА РАСЧЕТА В ЧЕКЕ(БСО):75.38\n");
        // The space and the plus sign are accepted, as stoull allows both, and document 2 is read.
        r = fs.run("fs-get-doc-json", " +2");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out,
                  "{\"tag\":2,\"desc\":\"ОТЧЕТ ОБ ОТКР. СМ.\",\"value\":["
                  "{\"tag\":1038,\"desc\":\"НОМЕР СМЕНЫ\",\"value\":\"1\"},"
                  "{\"tag\":1040,\"desc\":\"НОМЕР ФД\",\"value\":\"2\"},"
                  "{\"tag\":1012,\"desc\":\"ДАТА, ВРЕМЯ\",\"value\":\"14.05.2024 11:00:00\"},"
                  "{\"tag\":1021,\"desc\":\"КАССИР\",\"value\":\"Иванов\"}]}\n");
    }
}

TEST(FsConsole, DocumentNumberFailures) {
    FsDevice fs(sim::Protocol::V1);
    struct Case {
        const char* args;
        int status;
        const char* err;
    };
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, a document that exists, so it must
    // be refused and not shortened. A null err leaves the message unchecked.
    const Case cases[] = {
        {"abc", 1, "bad document number: abc\ninvalid stoull argument\n"},
        {"99999999999999999999", 1, "stoull argument out of range\n"},
        {"4294967297", 51, nullptr},          // would read document 1
        {"77", 1, "FS no requested data\n"},  // the FS's refusal leaves as an exception
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = fs.run("fs-get-doc-classic", c.args);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.out, "");
        if (c.err != nullptr) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// Reads four bytes, low byte first, starting from the highest: 05 00 00 00 gives 5. The caller
// must make sure that at + 3 is inside the string.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast is needed because char may be signed; a byte of 0x80 or more would otherwise fill
    // the upper bits with ones.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

TEST(FsConsole, ArchiveGoesToStandardOutput) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(sim::protocolName(protocol));
        FsDevice fs(protocol);
        struct Case {
            const char* args;
            int status;
            std::uint32_t documents;  // 0: no output
        };
        // Both ends of the range count, so "1.5" gives five documents. A third number narrows the
        // choice: 2 to 5 would be four, but with 1030 two remain. A reversed range, a range past
        // the archive and a third number over 16 bits each end with their own status.
        const Case cases[] = {
            {"1.5", 0, 5}, {"2.5.1030", 0, 2}, {"5.3", 247, 0}, {"1.9", 8, 0}, {"1.5.65536", 51, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args);
            const auto r = fs.run("fs-archive", c.args);
            EXPECT_EQ(r.exitStatus, c.status);
            if (c.documents == 0) {
                // A failed export must leave standard output empty, without even a header, since
                // the output is meant to be redirected into a file.
                EXPECT_EQ(r.out, "");
                continue;
            }
            // Stops the test before le32() reads beyond a short output. The header starts with
            // four letters, followed by the document count at offset 4.
            ASSERT_GT(r.out.size(), 12u);
            EXPECT_EQ(r.out.substr(0, 4), "CRPT");
            EXPECT_EQ(le32(r.out, 4), c.documents);
        }
    }
    // Without an argument the range is 4294967295 alone, which this FS refuses.
    FsDevice fs(sim::Protocol::V1);
    const auto r = fs.run("fs-archive");
    EXPECT_EQ(r.exitStatus, 8);
    std::vector<std::uint16_t> fsCodes;
    for (const auto& request : fs.device.requests()) {
        // Keeps the 0xFFxx commands and drops the rest, so the check below does not depend on what
        // else the console asks the device.
        if (request.code >= 0xFF00) fsCodes.push_back(request.code);
    }
    ASSERT_FALSE(fsCodes.empty());
    EXPECT_EQ(fsCodes.back(), 0xFF3A);
}

TEST(FsConsole, FoundDocumentsPrintTheirTypesFields) {
    // The part shared by all answers: date and time as year, month, day, hour and minute, then
    // document number 3, then the fiscal mark 78 56 34 12, which is 0x12345678 = 305419896.
    // Numbers are stored low byte first.
    const std::vector<std::uint8_t> head = {24, 5, 14, 10, 30, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // Puts the type and the ticket flag before the shared part and the fields of that type after
    // it.
    auto found = [&](std::uint8_t type, std::uint8_t ticket, std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes{type, ticket};
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        std::vector<std::uint8_t> answer;
        std::string out;
    };
    // The type decides how the tail is read. For type 3 it is the operation type and a five-byte
    // amount, 10 27 00 00 00 = 10000; for type 2 it is a two-byte session number. Type 41 gets a
    // tail like that of type 3, but just the shared fields are printed. Unknown types still
    // succeed.
    const Case cases[] = {
        {found(3, 2, {5, 0x10, 0x27, 0, 0, 0}),
         "Command\tFN find document\nDatetime\t14.05.2024 10:30\nDoc Type\t3: Receipt\n"
         "Fiscal document\t3\nFiscal mark\t305419896\nOperation amount\t10000\n"
         "Operation type\t5: Unknown\nTicket received\ttrue\n"},
        {found(7, 0, {}),
         "Command\tFN find document\nDatetime\t14.05.2024 10:30\nDoc Type\t7: OFD ticket\n"
         "Fiscal document\t3\nFiscal mark\t305419896\nTicket received\tfalse\n"},
        {found(9, 1, {}),
         "Command\tFN find document\nDatetime\t14.05.2024 10:30\nDoc Type\t9: Unknown\n"
         "Fiscal document\t3\nFiscal mark\t305419896\nTicket received\ttrue\n"},
        {found(41, 1, {1, 0x10, 0x27, 0, 0, 0}),
         "Command\tFN find document\nDatetime\t14.05.2024 10:30\nDoc Type\t41: BSO correction\n"
         "Fiscal document\t3\nFiscal mark\t305419896\nTicket received\ttrue\n"},
        {found(2, 1, {0x07, 0x00}),
         "Command\tFN find document\nDatetime\t14.05.2024 10:30\nDoc Type\t2: Open session "
         "report\nFiscal document\t3\nFiscal mark\t305419896\nSession number\t7\n"
         "Ticket received\ttrue\n"},
    };
    for (const auto protocol : kProtocols) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.answer[0]) + sim::protocolName(protocol));
            FsDevice fs(protocol);
            // Each answer is stored under number 3, the number the shared part carries, whatever
            // its type.
            fs.device.updateState([&](sim::DeviceState& s) { s.fs.foundDocuments[3] = c.answer; });
            const auto r = fs.run("fs-find-doc", "3");
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_EQ(r.out, c.out);
        }
    }
    FsDevice fs(sim::Protocol::V1);
    EXPECT_EQ(fs.run("fs-find-doc", "4").exitStatus, 8);
    EXPECT_EQ(fs.run("fs-find-doc", "x").err, "invalid stoul argument\n");
}

TEST(FsConsole, CancelAndTlvWrites) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(sim::protocolName(protocol));
        FsDevice fs(protocol);
        EXPECT_EQ(fs.run("fs-doc-cancel").exitStatus, 2);  // nothing open
        // Opens a document directly in the simulator's state, so that cancelling does not depend
        // on the commands that would open one.
        fs.device.updateState([](sim::DeviceState& s) { s.fs.currentDocument = 1; });
        EXPECT_EQ(fs.run("fs-doc-cancel").exitStatus, 0);
        EXPECT_EQ(fs.device.state().fs.currentDocument, 0);

        struct Case {
            const char* tag;
            const char* value;
            int status;
            const char* written;
        };
        // 1021 is 0x03FD, written as FD 03, then length 6 and the text with one byte per letter.
        // "2.50" loses its trailing zero and becomes 01 19, which is 25 with one decimal. 66557 is
        // 65536 + 1021 and must not pass as 1021. For 1054, a number too big for one byte gives
        // 247, while text that is no number gives 51.
        const Case cases[] = {
            {"1021", "Иванов", 0, "FD 03 06 00 88 A2 A0 AD AE A2"},
            {"1023", "2.50", 0, "FF 03 02 00 01 19"},
            {"66557", "1", 51, nullptr},  // 1021 in its low 16 bits
            {"1054", "256", 247, nullptr},
            {"1054", "one", 51, nullptr},
            {"999", "1", 51, nullptr},
            {"x", "1", 51, nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.tag) + " " + c.value);
            // The device is shared by the cases, so fields written by an earlier one must be
            // removed before counting.
            fs.device.updateState([](sim::DeviceState& s) { s.documentTlvs.clear(); });
            const auto r = fs.run("put-tlv", c.tag, c.value);
            EXPECT_EQ(r.exitStatus, c.status) << r.err;
            const auto written = fs.device.state().documentTlvs;
            if (c.written == nullptr) {
                EXPECT_TRUE(written.empty());
            } else {
                ASSERT_EQ(written.size(), 1u);
                EXPECT_EQ(vestra::bytesToHex(written[0], false, true), c.written);
            }
        }
    }
}

TEST(FsConsole, RegistrationSteps) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(sim::protocolName(protocol));
        FsDevice fs(protocol);
        for (const char* bad : {"256", "-1", "x"}) {
            EXPECT_EQ(fs.run("kkt-reg-begin", bad).exitStatus, 51) << bad;
        }
        // A refused report type must not leave a registration open.
        EXPECT_EQ(fs.device.state().fs.currentDocument, 0);
        EXPECT_EQ(fs.run("kkt-reg-begin", "4").exitStatus, 0);
        EXPECT_EQ(fs.device.state().fs.lastReportType, 4);

        // In turn: the fourth number is missing, the tax code exceeds one byte, the work mode
        // exceeds one byte, the tax code is no number. The registration begun above stays open
        // through these, so the valid call below can still finish it.
        for (const char* bad : {"7707083893.0000000001012345.1", "7707083893.1.256.0",
                                "7707083893.1.1.256", "7707083893.1.x.0"}) {
            EXPECT_EQ(fs.run("kkt-reg-end", bad).exitStatus, 51) << bad;
        }
        auto r = fs.run("kkt-reg-end", "7707083893.0000000001012345.1.2");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // The sample archive holds five documents, so the report becomes number 6.
        EXPECT_EQ(r.out, "Command\tFF06\nfiscal document\t6\nfiscal mark\t1342177286\n");
        const auto report = fs.device.state().fs.lastReport;
        // The INN has ten digits and is filled up with spaces to twelve.
        EXPECT_EQ(report.inn, "7707083893  ");
        EXPECT_EQ(report.taxCode, 1);
        EXPECT_EQ(report.workMode, 2);

        r = fs.run("kkt-reg-result");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // This is the result from document 1 with work mode 0, not the report just closed as
        // document 6 with work mode 2.
        EXPECT_EQ(r.out,
                  "Command\tFiscalization result\nDatetime\t14.05.2024 10:00\nFFD\t1.05\n"
                  "Fiscal document\t1\nFiscal mark\t305419896\nINN\t7707083893\n"
                  "RNM\t0000000001012345\nReason code\t0\nTax code\t1\nWork mode\t0\n");
        // Forgets the requests made so far, so the list of codes below starts with the loop that
        // follows.
        fs.device.clearRequests();
        // Unlike kkt-reg-begin, these values are not refused: each one leads to the plain FF09
        // request.
        for (const char* args : {"0", "256", "-3"}) {
            EXPECT_EQ(fs.run("kkt-reg-result", args).exitStatus, 0);
        }
        r = fs.run("kkt-reg-result", "1.7");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 13), "Command\tFF4C\n");
        std::vector<std::uint16_t> codes;
        for (const auto& request : fs.device.requests()) {
            if (request.code >= 0xFF00) codes.push_back(request.code);
        }
        // Three plain requests from the loop, then FF4C for "1.7", where a second number selects
        // another command.
        EXPECT_EQ(codes, (std::vector<std::uint16_t>{0xFF09, 0xFF09, 0xFF09, 0xFF4C}));
        EXPECT_EQ(fs.run("kkt-reg-result", "x").exitStatus, 51);
    }
}

TEST(FsConsole, ReregistrationReport) {
    for (const auto protocol : kProtocols) {
        SCOPED_TRACE(sim::protocolName(protocol));
        FsDevice fs(protocol);
        // Exactly three numbers are needed, and those tried with 256 or a letter are refused
        // before a report is made.
        for (const char* bad : {"1.0", "1", "1.0.x", "1.0.256", "x.0.1"}) {
            EXPECT_EQ(fs.run("kkt-rereg-report", bad).exitStatus, 51) << bad;
        }
        // Three unsent messages and an open document: the state in which the report has to be
        // refused.
        fs.device.updateState([](sim::DeviceState& s) {
            s.fs.messageCount = 3;
            s.fs.currentDocument = 1;
        });
        auto r = fs.run("kkt-rereg-report", "1.0.4");
        EXPECT_EQ(r.exitStatus, 244);
        EXPECT_EQ(r.out, "");
        // Just the beginning of the error text is compared, so more may follow it.
        EXPECT_EQ(r.err.rfind("FS documents to send: 3\nFS exchange queue not empty, please send "
                              "all reports to OFD\n",
                              0),
                  0u)
            << r.err;
        // The test empties the queue and changes nothing else, and the same command then succeeds.
        fs.device.updateState([](sim::DeviceState& s) { s.fs.messageCount = 0; });
        r = fs.run("kkt-rereg-report", "1.0.4");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // The INN and RNM go to standard error, which leaves standard output with the report
        // alone.
        EXPECT_EQ(r.err, "INN: 7707083893\nRNM: 0000000001012345\n");
        EXPECT_EQ(
            r.out,
            "Command\tGenerate new KKT report\nfiscal document\t6\nfiscal mark\t1342177286\n");
        const auto report = fs.device.state().fs.lastReport;
        // The sixteen digits are filled up with spaces to twenty. They were not given as
        // arguments, so the console has to supply them itself.
        EXPECT_EQ(report.rnm, "0000000001012345    ");
        EXPECT_EQ(report.reasonCode, 4);
    }
}

}  // namespace fs_commands_test
}  // namespace deskrun_test
