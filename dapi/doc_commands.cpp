/*
 * Turns command objects into request bytes, keeps the output of a command's first reply and copies
 * answer fields into the result models. take_reply calls the parse_reply of doc_command, which
 * stores the typed answer and its error code. Later the document passes one result object to its
 * commands in turn, and each fill method writes its own share from the stored answer. Those
 * answers are meaningful only after a reply has been read, which the document ensures by filling
 * results only when every command has one.
 */
#include "dapi/doc_commands.hpp"

#include <fmt/core.h>

#include <boost/json/object.hpp>

#include "dapi/base64.hpp"
#include "dapi/result_json.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"

namespace vestra::dapi {

namespace json = boost::json;

namespace {

// Device dates are local times of this machine; results carry them as UTC.
std::string date_time_text(const std::array<std::uint8_t, 5>& ymdhm) {
    return utc_time_text(ymdhmToTime(DateTimeYMDHM(ymdhm)));
}

std::string date_text(const std::array<std::uint8_t, 3>& ymd) {
    return utc_time_text(ymdToTime(DateYMD(ymd)));
}

// Bits count from 0 at the low end: for 0x05, bits 0 and 2 are true.
bool bit(std::uint8_t byte, int n) { return ((byte >> n) & 1) != 0; }

}  // namespace

basic_doc_command::~basic_doc_command() = default;
// The empty defaults let a command override only the result kinds it contributes to; the document
// can then call the same fill method on its whole list without knowing the types.
void basic_doc_command::fill_check_result(check_result&) const {}
void basic_doc_command::fill_day_result(day_result&) const {}
void basic_doc_command::fill_status_result(status_result&) const {}

const json::value& basic_doc_command::take_reply(std::span<const std::uint8_t> reply) {
    // A null output means "no reply yet", which works because parse_reply answers an object. If
    // parse_reply throws, the assignment never happens and the next reply is read afresh.
    if (output_.is_null()) output_ = parse_reply(reply);
    return output_;
}

std::string basic_doc_command::failure_text() const {
    // The width of 4 includes the "0x" prefix: code 1 prints as 0x01, while a two-byte code such
    // as 0xff01 prints in full.
    return fmt::format("Command {:#04x} execution failed with error {}:{}", command_code_,
                       error_code_,
                       errorText(static_cast<std::int32_t>(error_code_), getLanguage()));
}

json::value command_output_json(const BaseResponse& answer) {
    json::object o;
    o.reserve(3);
    o.emplace("code", static_cast<std::uint64_t>(answer.code));
    o.emplace("error", static_cast<std::int64_t>(answer.error));
    // The text is looked up in the language set at this moment. take_reply keeps the finished
    // object, so a later change of language does not alter it.
    o.emplace("message", errorText(answer.error, getLanguage()));
    return o;
}

std::vector<std::uint8_t> request_bytes(const BaseCommand& command) {
    ByteStream stream(64);
    stream.reset();
    command.serialize(stream, nullptr);
    const auto& buffer = stream.buffer();
    // Copies only up to the end position, so spare room in the stream's buffer does not become
    // part of the request.
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(stream.endPosition())};
}

void fs_status_status::fill_status_result(status_result& result) const {
    const auto& a = answer();
    fs_status& s = result.fs_status.emplace();
    s.phase_of_life = a.lifeState;
    s.current_document = a.currentDocument;
    // Any nonzero session state counts as an open day.
    s.day_opened = a.sessionState != 0;
    s.warning_flags = a.warningFlags;
    s.datetime = date_time_text(a.dateTime);
    // The device's text is in code page 1251 and has to be converted, since the result JSON is
    // UTF-8.
    s.serial_number = cp1251ToUtf8(a.fsNumber);
    s.last_document_number = a.lastDocumentNumber;
}

void fs_status_ofd_exchange::fill_status_result(status_result& result) const {
    const auto& a = answer();
    fs_ofd_exchange_status& s = result.fs_ofd_exchange_status.emplace();
    // One byte carries six independent flags in bits 0 to 5. For example, 0x12 has bits 1 and 4
    // set, so only message_for_ofd and ofd_exchange_settings_changed become true.
    s.transport_connection_established = bit(a.exchangeStatus, 0);
    s.message_for_ofd = bit(a.exchangeStatus, 1);
    s.waiting_for_ofd_response = bit(a.exchangeStatus, 2);
    s.command_from_ofd = bit(a.exchangeStatus, 3);
    s.ofd_exchange_settings_changed = bit(a.exchangeStatus, 4);
    s.waiting_for_command_response = bit(a.exchangeStatus, 5);
    s.reading_message_state = a.messageReadingState != 0;
    s.messages_for_ofd = a.messageCount;
    s.first_enqueued_document_number = a.firstDocumentNumber;
    s.first_enqueued_document_datetime = date_time_text(a.firstDocumentDateTime);
}

void fs_status_km_exchange::fill_status_result(status_result& result) const {
    const auto& a = answer();
    fs_km_exchange_status& s = result.fs_km_exchange_status.emplace();
    // The cast does not check the range. A byte beyond the named states keeps its number, and
    // enum_text answers nothing for it instead of reading past its table.
    s.state = static_cast<fs_km_exchange_state>(a.state);
    s.notifications_in_queue = a.queueSize;
    s.current_notification_number = a.currentNumber;
    s.current_notification_datetime = date_time_text(a.currentDateTime);
    s.notification_storage_fill_percent = a.fillPercent;
}

void fs_status_fs_version::fill_status_result(status_result& result) const {
    const auto& a = answer();
    fs_version& s = result.fs_version.emplace();
    s.text = cp1251ToUtf8(a.version);
    // The documents read the kind byte as "production" when it is not 0.
    s.type = a.isDebug != 0 ? fs_version_type::production : fs_version_type::debug;
}

void fs_status_fs_eol::fill_status_result(status_result& result) const {
    result.fs_end_of_life.emplace().date = date_text(answer().endOfLife);
}

void fs_close_check::fill_check_result(check_result& result) const {
    const auto& a = answer();
    // The amount is a count of hundredths: 12345 gives 123 + 45 / 100.0 = 123.45.
    result.change =
        static_cast<double>(a.change / 100) + static_cast<double>(a.change % 100) / 100.0;
    // The fiscal sign's four bytes as they stand in the answer (little-endian).
    const std::uint8_t fp[4] = {static_cast<std::uint8_t>(a.fiscalMark),
                                static_cast<std::uint8_t>(a.fiscalMark >> 8),
                                static_cast<std::uint8_t>(a.fiscalMark >> 16),
                                static_cast<std::uint8_t>(a.fiscalMark >> 24)};
    result.fp = base64_encode(fp);
}

}  // namespace vestra::dapi
