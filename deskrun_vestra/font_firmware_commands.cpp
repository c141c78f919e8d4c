// Printing from standard input, the custom font, SD card updates and the firmware service.
#include <fmt/core.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "deskrun_vestra/file_digest.hpp"
#include "deskrun_vestra/handler_support.hpp"
#include "deskrun_vestra/table_address.hpp"
#include "device/firmware/tarn_client.hpp"
#include "device/font/wqf_parser.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/client_file_writer.hpp"
#include "protocol/code_page.hpp"
#include "protocol/hex_text.hpp"

namespace deskrun {

namespace {

constexpr std::uint8_t default_print_font = 1;
constexpr std::uint8_t default_print_flags = 2;

struct print_spec {
    std::uint8_t font = default_print_font;
    std::uint8_t flags = default_print_flags;
};

// A number of "font[.flags]", refused rather than cut when the device field (8 bits) cannot
// hold it; `absent` when not given.
std::uint8_t spec_byte(std::int64_t number, std::uint8_t absent, const char* what) {
    if (number < 0) return absent;
    if (number > std::numeric_limits<std::uint8_t>::max()) {
        throw std::out_of_range(std::string{what} + " out of range");
    }
    return static_cast<std::uint8_t>(number);
}

// "font_number[.flags]" as a table address: a third number is ignored, a fourth refused (the
// address parser's "bad read table format"). An empty text, or one that starts with "-" (an
// option), keeps both defaults.
print_spec parse_print_spec(std::string_view text) {
    const table_address address = parse_table_spec(text);
    return {spec_byte(address.table, default_print_font, "font number"),
            spec_byte(address.row, default_print_flags, "print flags")};
}

// The largest wqf file the console reads: 255 glyphs of at most 65,535 bitmap bytes fit in it.
constexpr std::uint64_t max_wqf_file_bytes = 16'777'215;

std::vector<std::uint8_t> read_wqf_file(const std::string& path) {
    return read_file(path, max_wqf_file_bytes);
}

// Update files by size: firmware, bootloader, tables dump.
struct update_kind {
    std::size_t size;
    std::uint8_t type;
};
constexpr update_kind update_kinds[] = {{491520, 1}, {28672, 0}, {32768, 2}};

// The device's serial number as the firmware service knows it: field 1 of row 1 of the fiscal
// storage table, read as the system administrator.
std::string device_serial_text() {
    auto& device = *console_device;
    const std::uint8_t table = device.getDeviceProperties().getFsTableNmb();
    auto& native = device.getNative();
    vestra::ScopedPasswordLock guard(
        native,
        static_cast<std::uint32_t>(device.getPasswordFor(vestra::DeviceContext::kSysAdmin)));
    const auto field = native.tableFieldStructure(table, 1);
    field.throwOnError();
    const bool text = field.type == vestra::TableFieldStructureFields::kTextType;
    const auto value = native.readTable(table, 1, 1, !text, field.size);
    value.throwOnError();
    return text ? vestra::cp1251ToUtf8(value.text) : std::to_string(value.number);
}

std::int32_t request_offered_firmware(vestra::OfferedFirmware& offered) {
    return vestra::TARN_offered_firmware(device_serial_text(), offered);
}

// An unsigned decimal version that uses the whole text; empty: 0 (the offered firmware).
std::uint32_t parse_firmware_version(std::string_view text) {
    if (text.empty()) return 0;
    const std::string digits{text};
    // A minus sign would wrap around to a huge version.
    if (digits.find('-') != std::string::npos) throw std::invalid_argument("bad version number");
    std::size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(digits, &used);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoull argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoull argument out of range");
    }
    if (used != digits.size()) throw std::invalid_argument("bad version number");
    // Versions are 32 bits; a larger number names no version and is not cut to one.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::out_of_range("version number out of range");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::int32_t cmd_print(std::string_view args, std::string_view) {
    const auto spec = parse_print_spec(args);
    auto& native = console_native();
    std::string line;
    while (std::getline(std::cin, line)) {
        // The device prints nothing for an empty text; a line feed keeps the empty line.
        native.printBasicLineWithFont(spec.flags, spec.font, line.empty() ? "\n" : line)
            .throwOnError();
    }
    return 0;
}

std::int32_t cmd_cf_write(std::string_view args, std::string_view) {
    const std::string path{args};
    vestra::WQFParser parser(read_wqf_file(path));
    const auto& commands = parser.getGlyphCommands();
    if (commands.empty()) throw std::invalid_argument("bad wqf file: " + path);
    auto& protocol = console_native().getProtocol();
    auto guard = protocol.lock();
    for (const auto& command : commands) {
        const auto r = vestra::execute(protocol, *command);
        if (r.error != 0) return r.error;
    }
    return 0;
}

std::int32_t cmd_cf_reset(std::string_view, std::string_view) {
    return console_native().protocolRider({0xFE, 0x0A, 0x00, 0x00, 0x00, 0x00}).error;
}

std::int32_t cmd_cf_sha256sum_kkt(std::string_view, std::string_view) {
    const auto r = console_native().protocolRider({0xFE, 0x09, 0x00, 0x00, 0x00, 0x00});
    if (r.error == 0 && !r.data.empty()) std::cout << vestra::bytesToHex(r.data, true) << '\n';
    return r.error;
}

std::int32_t cmd_cf_sha256sum_wqf(std::string_view args, std::string_view) {
    const std::string path{args};
    const vestra::WQFParser parser(read_wqf_file(path));
    // The digest of nothing would read like a real font's digest.
    if (!parser.isValid()) throw std::invalid_argument("bad wqf file: " + path);
    std::cout << digest_to_hex(sha256_of(parser.getSortedData()), true, false) << '\n';
    return 0;
}

std::int32_t cmd_cf_sort_wqf(std::string_view args, std::string_view) {
    const vestra::WQFParser parser(read_wqf_file(std::string{args}));
    if (!parser.isValid()) throw std::invalid_argument("bad wqf file");
    const auto sorted = parser.getSortedData();
    std::cout.write(reinterpret_cast<const char*>(sorted.data()),
                    static_cast<std::streamsize>(sorted.size()));
    return 0;
}

std::int32_t cmd_put_sd_update(std::string_view args, std::string_view) {
    constexpr const char* unknown_type =
        "unknown file type: must be 491520, 28672 or 32768 for firmware, bootloader or tables "
        "dump respectively";
    // Any other size is no update the device knows: refused before the file is read, nothing
    // sent.
    const update_kind* kind = nullptr;
    const auto data = read_file(std::string{args}, std::numeric_limits<std::uint64_t>::max(),
                                [&](std::uint64_t size) {
                                    for (const auto& known : update_kinds) {
                                        if (known.size == size) kind = &known;
                                    }
                                    if (kind != nullptr) return;
                                    if (console_logger) console_logger->warn(unknown_type);
                                    throw std::invalid_argument(unknown_type);
                                });
    using Block = vestra::WriteUpdatePartCommand::Block;
    const std::size_t parts = (data.size() + Block{}.size() - 1) / Block{}.size();
    auto& native = console_native();
    for (std::size_t part = 0; part < parts; ++part) {
        std::cout << fmt::format("\rwriting part {:>5} of {:<5}", part + 1, parts) << std::flush;
        Block block{};
        const std::size_t at = part * block.size();
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at),
                    std::min(block.size(), data.size() - at), block.begin());
        const auto r = native.writeUpdatePart(kind->type, static_cast<std::uint16_t>(part), block);
        if (r.error != 0) {
            std::cout << '\n';
            return r.error;
        }
    }
    std::cout << '\n';
    return 0;
}

std::int32_t cmd_download_firmware(std::string_view args, std::string_view params) {
    const std::uint32_t version = parse_firmware_version(params);
    const std::string path{args};
    if (path == "-") {
        return vestra::TARN_download_firmware(std::cout, device_serial_text(), version);
    }
    // The image goes to a file beside the target and takes its name only when complete, so a
    // failed download leaves neither a partial file nor a damaged earlier one.
    try {
        linkwork::ClientFileWriter output(path);
        const std::int32_t result =
            vestra::TARN_download_firmware(output.stream(), device_serial_text(), version);
        if (result == 0) output.commit();
        return result;
    } catch (const linkwork::ClientFileError&) {
        throw std::runtime_error("cannot write firmware file: " + path);
    }
}

std::int32_t cmd_remote_firmware_version(std::string_view, std::string_view) {
    vestra::OfferedFirmware offered;
    if (const auto r = request_offered_firmware(offered); r != 0) return r;
    std::cout << offered.version << '\n';
    return 0;
}

std::int32_t cmd_remote_firmware_date(std::string_view, std::string_view) {
    vestra::OfferedFirmware offered;
    if (const auto r = request_offered_firmware(offered); r != 0) return r;
    const std::time_t when = offered.version;
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &utc);
    std::cout << text << '\n';
    return 0;
}

}  // namespace deskrun
