// Fiscal storage documents and registration: documents as text or JSON, the archive, TLV
// writes and the registration report steps.
#include <cctype>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/fs_document_printers.hpp"
#include "deskrun_vestra/handler_support.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "device/tlv/tlv_text.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace deskrun {
namespace {

constexpr std::uint32_t absent_document = std::numeric_limits<std::uint32_t>::max();

enum class document_form { text, json };

vestra::KorvelFiscalPrinter& device() {
    if (!console_device) throw std::logic_error("no device object");
    return *console_device;
}

// An unsigned 64-bit decimal number as std::stoull reads it (leading white space, a sign, stop
// at the first non-digit), with the texts of the console's number arguments.
std::uint64_t stoull_argument(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = text[i] - '0';
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            throw std::out_of_range("stoull argument out of range");
        }
        value = value * 10 + digit;
    }
    if (i == first) throw std::invalid_argument("invalid stoull argument");
    return negative ? 0 - value : value;
}

std::string form_text(const vestra::tlv::AbstractTLV& tlv, document_form form) {
    if (form == document_form::text) return vestra::tlv::tlvToString(tlv, true);
    return vestra::tlv::tlvToJsonText(tlv);
}

std::int32_t print_fs_document(document_form form, std::string_view args) {
    std::uint64_t number = 0;
    try {
        number = stoull_argument(args);
    } catch (const std::invalid_argument&) {
        std::cerr << "bad document number: " << args << '\n';
        throw;
    }
    // Document numbers are 32 bits: a larger one would read another document.
    if (number > std::numeric_limits<std::uint32_t>::max()) return bad_argument();
    const auto document = device().readFsDocumentTlv(static_cast<std::uint32_t>(number));
    std::cout << form_text(*document, form) << '\n';
    return 0;
}

std::int32_t print_parsed_fs_document(document_form form, std::string_view args) {
    const std::vector<std::uint8_t> bytes = vestra::hexToBytes(args);
    const vestra::tlv::TlvList items =
        vestra::tlv::parseTlv(bytes.data(), bytes.size(), 1, vestra::tlv::getTagInfo);
    for (const vestra::tlv::TlvPtr& item : items) std::cout << form_text(*item, form) << '\n';
    return 0;
}

// "first.last[.tag]" as the table address parser reads dotted numbers: empty or "-..." for
// none, at most three components, each a whole unsigned 32-bit number.
std::array<std::optional<std::uint32_t>, 3> parse_document_range(std::string_view text) {
    static constexpr const char* bad_component[] = {"bad table number", "bad row number",
                                                    "bad field number"};
    std::array<std::optional<std::uint32_t>, 3> numbers;
    if (text.empty() || text.front() == '-') return numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::size_t consumed = 0;
        numbers[i] = stoul_argument(text, &consumed);
        text.remove_prefix(consumed);
        if (text.empty()) return numbers;
        if (text.front() != '.' || i == numbers.size() - 1) {
            throw std::invalid_argument(i == numbers.size() - 1 ? "bad read table format"
                                                                : bad_component[i]);
        }
        text.remove_prefix(1);
    }
    return numbers;
}

// The next "."-separated component; `needs_dot` when it must be followed by a ".".
std::optional<std::string_view> take_component(std::string_view& text, bool needs_dot) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        if (needs_dot) return std::nullopt;
        const std::string_view last = text;
        text = {};
        return last;
    }
    const std::string_view component = text.substr(0, dot);
    text.remove_prefix(dot + 1);
    return component;
}

// A component as an unsigned 32-bit number that the FS takes in 8 bits; a larger one would
// register another value, and registrations cannot be undone.
std::optional<std::uint8_t> byte_component(std::string_view text) {
    const std::uint32_t value = stoul_argument(text);
    if (value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::int32_t cmd_fs_doc_cancel(std::string_view, std::string_view) {
    return console_native().cancelFsDocument().error;
}

std::int32_t cmd_fs_archive(std::string_view args, std::string_view) {
    const auto numbers = parse_document_range(args);
    if (numbers[2] && *numbers[2] > 0xFFFF) return bad_argument();
    vestra::ArchiveParams params;
    params.firstDocument = numbers[0].value_or(absent_document);
    params.lastDocument = numbers[1].value_or(absent_document);
    params.filterTag = static_cast<std::uint16_t>(numbers[2].value_or(0));
    params.includeCrc = true;
    try {
        std::uint8_t status = 0;
        const std::vector<std::uint8_t> archive = device().crpt_archive(params, status);
        if (status == 0) {
            std::cout.write(reinterpret_cast<const char*>(archive.data()),
                            static_cast<std::streamsize>(archive.size()));
        }
        return status;
    } catch (const vestra::Exception& e) {
        return e.code();
    }
}

std::int32_t cmd_fs_get_doc_classic(std::string_view args, std::string_view) {
    return print_fs_document(document_form::text, args);
}

std::int32_t cmd_fs_get_doc_json(std::string_view args, std::string_view) {
    return print_fs_document(document_form::json, args);
}

std::int32_t cmd_fs_parse_doc_classic(std::string_view args, std::string_view) {
    return print_parsed_fs_document(document_form::text, args);
}

std::int32_t cmd_fs_parse_doc_json(std::string_view args, std::string_view) {
    return print_parsed_fs_document(document_form::json, args);
}

std::int32_t cmd_fs_find_doc(std::string_view args, std::string_view) {
    const std::uint32_t number = stoul_argument(args);
    return print_response(console_native().findFiscalDocOnNumber(number),
                          add_found_document_fields);
}

std::int32_t cmd_put_tlv(std::string_view args, std::string_view params) {
    try {
        const std::uint32_t tag = stoul_argument(args);
        // A cut tag would write another tag into the FS, which cannot be undone.
        if (tag > 0xFFFF) return bad_argument();
        device().putTlv(static_cast<std::uint16_t>(tag), std::string(params));
        return 0;
    } catch (const vestra::BadCommandResultException& e) {
        return e.code();
    } catch (const std::exception&) {
        return bad_argument();
    }
}

std::int32_t cmd_kkt_rereg_report(std::string_view args, std::string_view) {
    std::optional<std::uint8_t> tax, work_mode, reason;
    try {
        const auto tax_text = take_component(args, true);
        const auto work_mode_text = take_component(args, true);
        if (!tax_text || !work_mode_text) return bad_argument();
        const auto reason_text = take_component(args, false);
        tax = byte_component(*tax_text);
        work_mode = byte_component(*work_mode_text);
        reason = byte_component(*reason_text);
    } catch (const std::exception&) {
        return bad_argument();
    }
    if (!tax || !work_mode || !reason) return bad_argument();

    vestra::NativeFiscalPrinter& native = console_native();
    const auto exchange = native.getInfoExchangeStatus();
    if (exchange.error != 0) return exchange.error;
    if (exchange.messageCount != 0) {
        std::cerr << "FS documents to send: " << exchange.messageCount << '\n'
                  << "FS exchange queue not empty, please send all reports to OFD\n";
        return vestra::result::kNotSupported;
    }
    const auto registration = native.getFsFiscalResults();
    if (registration.error != 0) return registration.error;
    const std::string inn = vestra::cp1251ToUtf8(registration.inn);
    const std::string rnm = vestra::cp1251ToUtf8(registration.rnm);
    std::cerr << "INN: " << inn << '\n' << "RNM: " << rnm << '\n';
    const auto report = native.generateNewKktReport(inn, rnm, *tax, *work_mode, *reason);
    if (report.error == 0) print_document_result(report);
    return report.error;
}

std::int32_t cmd_kkt_reg_begin(std::string_view args, std::string_view) {
    std::uint64_t type = 0;
    try {
        type = stoull_argument(args);
    } catch (const std::exception&) {
        return bad_argument();
    }
    if (type > 0xFF) return bad_argument();
    return console_native().startKktReport(static_cast<std::uint8_t>(type)).error;
}

std::int32_t cmd_kkt_reg_end(std::string_view args, std::string_view) {
    try {
        const auto inn = take_component(args, true);
        const auto rnm = take_component(args, true);
        const auto tax_text = take_component(args, true);
        if (!inn || !rnm || !tax_text) return bad_argument();
        const auto work_mode_text = take_component(args, false);
        const auto tax = byte_component(*tax_text);
        const auto work_mode = byte_component(*work_mode_text);
        if (!tax || !work_mode) return bad_argument();
        const auto report = console_native().generateKktReport(std::string(*inn), std::string(*rnm),
                                                               *tax, *work_mode);
        if (report.error == 0) print_document_result(report);
        return report.error;
    } catch (const std::exception&) {
        return bad_argument();
    }
}

std::int32_t cmd_kkt_reg_result(std::string_view args, std::string_view) {
    try {
        vestra::NativeFiscalPrinter& native = console_native();
        std::uint8_t registration = 0;
        if (!args.empty() && args.front() != '-') {
            const auto component = take_component(args, false);
            registration = static_cast<std::uint8_t>(stoul_argument(*component));
        }
        const auto results = registration != 0 ? native.getFsFiscalResults2(registration)
                                               : native.getFsFiscalResults();
        return print_response(results, add_fiscalization_result_fields);
    } catch (const std::exception&) {
        return bad_argument();
    }
}

}  // namespace deskrun
