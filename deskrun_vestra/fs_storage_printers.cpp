#include "deskrun_vestra/fs_storage_printers.hpp"

#include <array>

#include "deskrun_vestra/value_forms.hpp"
#include "protocol/device_date.hpp"

namespace deskrun {
namespace {

constexpr std::array<const char*, 4> life_phase_keys{
    " 01. FN adjustment completed",
    " 02. Fiscal mode opened",
    " 03. Fiscal mode closed",
    " 04. Fiscal data transfer to OFD is finished",
};

constexpr std::array<const char*, 4> warning_keys{
    " 01. Urgent replacement required(3 days left)",
    " 02. Exhaustion of the resource COP(30 days left) ",
    " 03. Memory overflow (Archive is 90% full)",
    " 04. OFD response timeout",
};

constexpr std::array<const char*, 6> exchange_keys{
    " 01. Connected",         " 02. Message Fs to Fdo", " 03. Waiting for Fdo answer",
    " 04. Message Fdo to Fs", " 05. Settings changed",  " 06. Waiting for Fs answer",
};

// One "true"/"false" line per bit, bit 0 first.
template <std::size_t N>
std::string boolean_flag_block(std::uint8_t value, const std::array<const char*, N>& keys) {
    response_map lines;
    for (std::size_t bit = 0; bit < N; ++bit) {
        lines.emplace(keys[bit], boolean_text(((value >> bit) & 1u) != 0));
    }
    return flag_block(value, lines);
}

}  // namespace

std::string add_fs_warning_fields(std::uint8_t warnings) {
    return boolean_flag_block(warnings, warning_keys);
}

response_map add_fs_status_fields(const vestra::GetFsStatusCommandFields& status) {
    return {
        {"Life state stage", boolean_flag_block(status.lifeState, life_phase_keys)},
        {"Current document", std::to_string(status.currentDocument)},
        {"Document data", std::to_string(status.documentData)},
        {"Session state ", std::to_string(status.sessionState)},
        {"Warning flags", add_fs_warning_fields(status.warningFlags)},
        {"FN date and time", date_time_text(vestra::ymdhmToTime(status.dateTime))},
        {"FN number", device_text(status.fsNumber)},
        {"Last fiscal document number", std::to_string(status.lastDocumentNumber)},
    };
}

response_map add_fs_version_fields(const vestra::GetFsVersionInfoCommandFields& version) {
    return {
        {"version", device_text(version.version)},
        {"is_debug", std::to_string(version.isDebug)},
    };
}

response_map add_fs_duration_fields(const vestra::GetFsDurationCommandFields& duration) {
    // Received as {year, month, day}; the date conversion takes {day, month, year}.
    const std::array<std::uint8_t, 3> dmy{duration.endOfLife[2], duration.endOfLife[1],
                                          duration.endOfLife[0]};
    return {
        {"EOL date", date_text(vestra::dmyToTime(dmy))},
        {"registrations left", std::to_string(duration.registrationsLeft)},
        {"registrations count", std::to_string(duration.registrationsCount)},
    };
}

response_map add_exchange_status_fields(const vestra::GetInfoExchangeStatusCommandFields& status) {
    // Each line carries the bit's own value, not "true"/"false".
    response_map lines;
    for (std::size_t bit = 0; bit < exchange_keys.size(); ++bit) {
        lines.emplace(exchange_keys[bit], std::to_string(status.exchangeStatus & (1u << bit)));
    }
    return {
        {"Exchange status", flag_block(status.exchangeStatus, lines)},
        {"Message reading state", std::to_string(status.messageReadingState)},
        {"Message quantity", std::to_string(status.messageCount)},
        {"First in order document number", std::to_string(status.firstDocumentNumber)},
        {"First document date and time",
         date_time_text(vestra::ymdhmToTime(status.firstDocumentDateTime))},
    };
}

response_map add_calculation_report_fields(const vestra::FsCalculationReportFields& report) {
    return {
        {"Document number", std::to_string(report.fdNumber)},
        {"Unconfirmed documents", std::to_string(report.unconfirmedCount)},
        {"Fiscal mark", std::to_string(report.fiscalMark)},
        {"First unconfirmed document date",
         date_text(vestra::ymdToTime(report.firstUnconfirmedDate))},
    };
}

}  // namespace deskrun
