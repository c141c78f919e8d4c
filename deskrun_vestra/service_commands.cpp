/*
 * Carries out the console's maintenance commands, among them device discovery, dumps, raw
 * commands, resets, clock and baud rate setting and online payments. Text arguments are converted
 * before the device is called; most commands then go through console_native(), while the baud rate
 * and the clock go through the device object itself. The returned number is the command's result,
 * 0 for success. Failures travel in two ways, as a returned code or as an exception that leaves
 * the command, and only some commands catch the latter. Progress and complaints go to standard
 * error, which keeps dumped bytes on standard output unmixed.
 */
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"
#include "deskrun_vestra/marking_model_printers.hpp"
#include "device/device_discoverer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"
#include "protocol/protocol_uri.hpp"

namespace deskrun {
namespace {

// The highest line number accepted, not a count: 0 to 511 are valid.
constexpr std::uint32_t print_buffer_last_line = 511;
constexpr std::int64_t network_listen_ms = 4000;
constexpr std::int64_t serial_probe_timeout_ms = 1000;
constexpr std::int32_t speedup_rate = 115200;
constexpr std::int64_t speedup_timeout_ms = 100;

// Device long-status modes that keep the device from taking new work.
enum class stuck_mode : std::uint8_t {
    data_output = 1,
    date_confirmation = 6,
    open_document = 8,
    test_run = 10,
};

// A fiscal storage document is at most 65535 bytes, so a drain that never ends is a fault.
constexpr std::size_t document_drain_limit = 65537;

// The process's device object; std::logic_error before one was made.
vestra::KorvelFiscalPrinter& device_object() {
    if (!console_device) throw std::logic_error("no device object");
    return *console_device;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two characters, the first a hex digit; a second character that is not one is ignored.
std::uint8_t parse_dump_type(std::string_view text) {
    if (text.size() != 2 || hex_digit(text[0]) < 0) {
        throw std::runtime_error("invalid dump_type. please pass hex notation number eq: 0A");
    }
    const int low = hex_digit(text[1]);
    // "0A" gives 0 * 16 + 10 = 10, while "1x" gives just 1, the first digit standing alone.
    return static_cast<std::uint8_t>(low < 0 ? hex_digit(text[0]) : hex_digit(text[0]) * 16 + low);
}

// An argument that goes out as one byte: a larger number would reach the device as another
// value, so it is refused (a line on standard error, nullopt).
std::optional<std::uint8_t> byte_argument(std::string_view text, const char* name) {
    const std::uint32_t value = stoul_argument(text);
    // Checked before the cast, which would otherwise keep only the low eight bits: 256 would go
    // out as 0.
    if (value > 0xFF) {
        std::cerr << name << " above 255: " << value << '\n';
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// The texts of "a.b.c.d", exactly four.
std::vector<std::string_view> split_dotted(std::string_view text, std::size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto dot = text.find('.');
        if (dot == std::string_view::npos) break;
        parts.push_back(text.substr(0, dot));
        text.remove_prefix(dot + 1);
    }
    parts.push_back(text);
    // A missing component reads as an empty text, which the number conversion refuses.
    parts.resize(count);
    return parts;
}

// Reads the rest of the FS document that the device is giving out, until it has no more.
void drain_document_data(vestra::NativeFiscalPrinter& native) {
    // An error on the very first read means there is no document data to drain, so the stream is
    // interrupted instead, and a failure of that is thrown.
    const auto first = native.fsDocTLVRead();
    if (first.error != 0) {
        native.interruptDataStream().throwOnError();
        return;
    }
    // Once one read has worked, the next error counts as the end of the data, not as a failure.
    // The first read is already counted, so at most 65537 reads are made before the throw.
    for (std::size_t reads = 1; reads < document_drain_limit; ++reads) {
        if (native.fsDocTLVRead().error != 0) return;
    }
    throw std::runtime_error("the device did not stop giving document data");
}

}  // namespace

std::int32_t cmd_discover(std::string_view, std::string_view) {
    vestra::DeviceDiscoverer discoverer(vestra::DiscoverySettings::fromEnvironment());
    for (const auto& device : discoverer.listenNetwork(network_listen_ms, false)) {
        std::cout << vestra::formatTcpUri(device) << '\n';
    }
    // Shows the network devices at once, before the serial port search starts, which spends its
    // own time on probing.
    std::cout.flush();
    for (const auto& device : discoverer.searchComPorts(0, serial_probe_timeout_ms)) {
        std::cout << vestra::formatSerialUri(device) << '\n';
    }
    return 0;
}

std::int32_t cmd_dump(std::string_view args, std::string_view) {
    const std::uint8_t type = parse_dump_type(args);
    auto& native = console_native();
    const auto request = native.dumpRequest(type);
    if (request.error != 0) return request.error;
    static constexpr char spinner[] = "|/-\\";
    // With a block count of 0 the loop is skipped, yet the interrupt after it is still sent.
    for (std::uint32_t i = 0; i < request.blockCount; ++i) {
        std::cerr << '\r' << spinner[i % 4] << " reading block " << i + 1 << " of "
                  << request.blockCount << std::flush;
        const auto block = native.dumpNextData();
        std::int32_t failure = block.error;
        // An empty block without an error code would add nothing to the dump unnoticed, so it is
        // turned into a protocol error and ends the dump.
        if (failure == 0 && block.data.empty()) {
            std::cerr << "\nthe device sent an empty block " << i + 1 << " of "
                      << request.blockCount;
            failure = vestra::result::kProtocolError;
        }
        if (failure != 0) {
            // The device stays in data output mode until told otherwise.
            std::cerr << '\n' << std::flush;
            // The result of this interrupt is dropped, so that the failure that ended the dump is
            // the one reported.
            native.interruptDataStream();
            // The two codes differ only for the empty block, where block.error is 0: that failure
            // was raised here and is put down to the driver. Any other keeps the maker that came
            // with the block.
            return result_from(result_origin::earlier_command, failure,
                               failure == block.error ? block.maker : vestra::ResultMaker::driver);
        }
        // Written by length as raw bytes, so zero bytes inside a block go out as well.
        std::cout.write(reinterpret_cast<const char*>(block.data.data()),
                        static_cast<std::streamsize>(block.data.size()));
    }
    std::cerr << '\n' << std::flush;
    return native.interruptDataStream().error;
}

std::int32_t cmd_dump_abort(std::string_view, std::string_view) {
    return console_native().interruptDataStream().error;
}

std::int32_t cmd_hex_cmd(std::string_view args, std::string_view) {
    const std::vector<std::uint8_t> bytes = vestra::hexToBytes(args);
    // Nothing to send, so the text is refused before the device is called.
    if (bytes.empty()) return bad_argument();
    const auto answer = console_native().protocolRider(bytes);
    // Success without answer data prints nothing; the returned 0 is then the only sign that the
    // command worked.
    if (answer.error == 0 && !answer.data.empty()) {
        std::cout << vestra::bytesToHex(answer.data, false, true) << '\n';
    }
    return answer.error;
}

std::int32_t cmd_reboot_dfu(std::string_view, std::string_view) {
    return console_native().rebootToDfuMode().error;
}

std::int32_t cmd_ping(std::string_view args, std::string_view) {
    const std::string host{args};
    const auto answer = console_native().ping(host);
    if (answer.error != 0) return answer.error;
    std::cout << "ping from " << host << " time=" << answer.time << "ms\n";
    return 0;
}

std::int32_t cmd_reboot(std::string_view, std::string_view) {
    return console_native().reboot().error;
}

std::int32_t cmd_tech_reset(std::string_view, std::string_view) {
    return console_native().techReset().error;
}

std::int32_t cmd_state_reset(std::string_view, std::string_view) {
    auto& native = console_native();
    const auto status = native.readLongStatus();
    status.throwOnError();
    // Only the low four bits choose the case, so one entry covers several full mode values: 24
    // (0x18), 40 (0x28) and 72 (0x48) all reduce to 8 and cancel the open document. Modes without
    // a case are left alone and answer 0.
    switch (static_cast<stuck_mode>(status.mode & 0x0F)) {
        case stuck_mode::data_output:
            drain_document_data(native);
            break;
        case stuck_mode::date_confirmation:
            // Confirms with the host's clock, so that clock has to be right before this command is
            // used.
            native.dateConfirmation(std::chrono::system_clock::now()).throwOnError();
            break;
        case stuck_mode::open_document:
            native.cancelCheck().throwOnError();
            break;
        case stuck_mode::test_run:
            native.interruptTest().throwOnError();
            break;
        default:
            break;
    }
    return 0;
}

std::int32_t cmd_speedup_serial(std::string_view, std::string_view) {
    try {
        device_object().setBaudrate(speedup_rate, speedup_timeout_ms);
        return 0;
    } catch (const vestra::Exception& e) {
        // Only the library's own exceptions become -1; the std::logic_error for a missing device
        // object passes through to the caller.
        std::cerr << e.what() << '\n';
        return -1;
    }
}

std::int32_t cmd_setcurrentdatetime(std::string_view, std::string_view) {
    try {
        const auto now = std::chrono::system_clock::now();
        // Sent as whole seconds since the epoch; the cast cuts off the fraction.
        device_object().setDateTime(
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
        return 0;
    } catch (const vestra::BadCommandResultException& e) {
        // A command the device refused becomes that refusal's code. Other exceptions, such as a
        // missing device object, leave the command.
        return e.code();
    }
}

std::int32_t cmd_read_print_buffer(std::string_view args, std::string_view) {
    // Converted outside the try block, so a malformed number throws to the caller, whereas an
    // exception during the read or the printing ends as bad_argument().
    const std::uint32_t first = stoul_argument(args);
    if (first > print_buffer_last_line) return bad_argument();
    try {
        const auto answer = console_native().readPrintBuffer(first);
        if (answer.error != 0) return answer.error;
        for (const auto& line : answer.lines) {
            // The marker byte goes out unconverted, directly before the line's text, which is
            // turned from code page 1251 into UTF-8.
            std::cout << static_cast<char>(line.marker) << vestra::cp1251ToUtf8(line.text) << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return bad_argument();
    }
}

std::int32_t cmd_program_serial(std::string_view args, std::string_view) {
    // The command refuses a malformed number itself, unsent: that 51 is the console's own.
    if (!vestra::ProgramFactorySerial(std::string{args}).validate(nullptr)) return bad_argument();
    return console_native().programFactorySerial(std::string{args}).error;
}

std::int32_t cmd_gen_kivo_token(std::string_view, std::string_view) {
    const auto answer = console_native().kivoGenerateToken();
    if (answer.error != 0) return answer.error;
    std::cout << vestra::cp1251ToUtf8(answer.token) << '\n';
    return 0;
}

std::int32_t cmd_online_payment(std::string_view args, std::string_view params) {
    const auto parts = split_dotted(args, 4);
    // All three are converted before any is tested, so each value above 255 gets its own line on
    // standard error.
    const auto agent = byte_argument(parts[0], "agent id");
    const auto type = byte_argument(parts[1], "transaction type");
    const auto input = byte_argument(parts[2], "input type");
    const std::uint32_t sum = stoul_argument(parts[3]);
    // Tested after the sum is converted: a sum that is not a number throws even when one of the
    // ids is out of range too.
    if (!agent || !type || !input) return vestra::result::kOutOfRange;
    return console_native()
        .onlinePayment(*agent, *type, *input, vestra::toMoney5(sum, "sum"), std::string{params})
        .error;
}

std::int32_t cmd_online_payment_state(std::string_view, std::string_view) {
    return print_response(console_native().onlinePaymentState(), add_online_payment_state_fields);
}

std::int32_t cmd_online_payment_property(std::string_view args, std::string_view) {
    const auto property = byte_argument(args, "property id");
    if (!property) return vestra::result::kOutOfRange;
    return console_native().onlinePaymentProperties(*property).error;
}

}  // namespace deskrun
