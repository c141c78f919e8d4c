// The console rows that talk to the device, with the fuzz input as the device's answers past the
// framing: what the rows parse and print of those answers.
//
// Input: one byte choosing the row (modulo the table), then the answer script of
// AnswerScriptProtocol. A row may fail with any result or with a standard exception (the console
// turns those into its error text); it must not crash, hang or read outside an answer. Rows that
// reach past the device (the OFD, the firmware service, discovery, the servers) or read files
// are left out.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_api.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "fuzz/answer_script_protocol.hpp"
#include "fuzz/fuzz_environment.hpp"

namespace {

struct row_call {
    const char* name;
    const char* args;
    const char* params;
    // Standard input of the rows that read it.
    const char* input;
};

constexpr row_call rows[] = {
    {"status", "", "", ""},
    {"short-status", "", "", ""},
    {"model", "", "", ""},
    {"font", "1", "", ""},
    {"print", "1.2", "", "one\n\nthree\n"},
    {"read", "1", "", ""},
    {"read", "1.1", "", ""},
    {"read", "1.1.1", "", ""},
    {"write", "1.1.1", "5", ""},
    {"save-tables", "", "", ""},
    {"save-tables", "2.1", "", ""},
    {"restore-tables", "", "", "1,1,1,1,0,0,1,'A','0'\n2,1,2,21,1,0,0,'Name','x'\n"},
    {"fs-status", "", "", ""},
    {"fs-version", "", "", ""},
    {"fs-doc-cancel", "", "", ""},
    {"fs-archive", "1.3", "", ""},
    {"fs-exchange-status", "", "", ""},
    {"fs-get-doc-classic", "1", "", ""},
    {"fs-get-doc-json", "1", "", ""},
    {"fs-get-eol", "", "", ""},
    {"fs-find-doc", "1", "", ""},
    {"fs-calculation-report", "", "", ""},
    {"z-report", "", "", ""},
    {"put-tlv", "1008", "a@b.c", ""},
    {"beep", "", "", ""},
    {"dump", "0A", "", ""},
    {"dump-abort", "", "", ""},
    {"hex-cmd", "10 1E 00 00 00", "", ""},
    {"ping", "127.0.0.1", "", ""},
    {"tech-reset", "", "", ""},
    {"state-reset", "", "", ""},
    {"setcurrentdatetime", "", "", ""},
    {"read-print-buffer", "0", "", ""},
    {"bootloader-version", "", "", ""},
    {"program-serial", "1234567890", "", ""},
    {"cf-reset", "", "", ""},
    {"cf-sha256sum-kkt", "", "", ""},
    {"gen-kivo-token", "", "", ""},
    {"online-payment", "1.1.1.100", "tx", ""},
    {"online-payment-state", "", "", ""},
    {"online-payment-property", "1", "", ""},
    {"kkt-rereg-report", "1.0.1", "", ""},
    {"kkt-reg-begin", "1", "", ""},
    {"kkt-reg-end", "7707083893.0000000001000000.1.0", "", ""},
    {"kkt-reg-result", "", "", ""},
    {"kkt-reg-result", "1", "", ""},
};

// Standard error goes nowhere: the rows write their failures there, millions of times.
class null_buffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vestra_fuzz::pinEnvironment();
    static null_buffer nowhere;
    std::cerr.rdbuf(&nowhere);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const row_call& row = rows[data[0] % std::size(rows)];
    deskrun::console_device =
        std::make_unique<vestra::KorvelFiscalPrinter>(std::make_unique<vestra::NativeFiscalPrinter>(
            vestra_fuzz::answerScript(data + 1, size - 1), false));
    deskrun::run_captured(row.input, [&] {
        return deskrun::run_console_command(row.name, row.args, row.params, nullptr);
    });
    deskrun::console_device.reset();
    return 0;
}
