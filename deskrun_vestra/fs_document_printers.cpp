#include "deskrun_vestra/fs_document_printers.hpp"

#include <fmt/format.h>

#include <iostream>

#include "deskrun_vestra/value_forms.hpp"
#include "protocol/device_date.hpp"

namespace deskrun {
namespace {

std::string ymdhm_text(const std::array<std::uint8_t, 5>& bytes) {
    return date_time_text(vestra::ymdhmToTime(bytes));
}

void add_registration(response_map& map, const vestra::FoundFiscalDocFields& d) {
    map.emplace("INN", device_text(d.inn));
    map.emplace("RNM", device_text(d.rnm));
    map.emplace("Tax code", std::to_string(d.taxCode));
    map.emplace("Work mode", std::to_string(d.workMode));
    map.emplace("Work mode ext", std::to_string(d.workModeExt));
    map.emplace("INN OFD", device_text(d.innOfd));
}

}  // namespace

const char* document_type_name(std::uint8_t type) {
    switch (type) {
        case 1:
            return "Registration report";
        case 2:
            return "Open session report";
        case 3:
            return "Receipt";
        case 4:
            return "BSO";
        case 5:
            return "Close session report";
        case 6:
            return "Close fiscal mode report";
        case 7:
            return "OFD ticket";
        case 11:
            return "Reregistration report";
        case 21:
            return "Calculation report";
        case 31:
            return "Receipt correction";
        case 41:
            return "BSO correction";
        default:
            return "Unknown";
    }
}

const char* operation_type_name(std::uint8_t type) {
    switch (type) {
        case 1:
            return "Sale";
        case 2:
            return "Return sale";
        case 3:
            return "Buy";
        case 4:
            return "Return buy";
        default:
            return "Unknown";
    }
}

response_map add_document_result_fields(const vestra::FdNumberFiscalMarkResponse& answer) {
    return {{"fiscal document", std::to_string(answer.fdNumber)},
            {"fiscal mark", std::to_string(answer.fiscalMark)}};
}

response_map add_found_document_fields(const vestra::FoundFiscalDocFields& d) {
    response_map map{
        {"Doc Type", fmt::format("{}: {}", d.documentType, document_type_name(d.documentType))},
        {"Ticket received", boolean_text(d.ticketReceived != 0)},
        {"Datetime", ymdhm_text(d.dateTime)},
        {"Fiscal document", std::to_string(d.fdNumber)},
        {"Fiscal mark", std::to_string(d.fiscalMark)},
    };
    switch (d.documentType) {
        case 1:
            add_registration(map, d);
            break;
        case 2:
        case 5:
            map.emplace("Session number", std::to_string(d.sessionNumber));
            break;
        // A strict-reporting form correction (41) carries no operation in the FS's answer.
        case 3:
        case 4:
        case 31:
            map.emplace("Operation type", fmt::format("{}: {}", d.operationType,
                                                      operation_type_name(d.operationType)));
            map.emplace("Operation amount", std::to_string(d.operationAmount));
            break;
        case 6:
            map.emplace("INN", device_text(d.inn));
            map.emplace("RNM", device_text(d.rnm));
            break;
        case 11:
            add_registration(map, d);
            map.emplace("Reason code", std::to_string(d.reasonCode));
            map.emplace("Reason code ext", std::to_string(d.extendedReasonCode));
            break;
        case 21:
            map.emplace("Document count", std::to_string(d.unconfirmedCount));
            map.emplace("First document datetime", ymdhm_text(d.firstUnconfirmedDateTime));
            break;
        default:
            break;
    }
    return map;
}

response_map add_fiscalization_result_fields(const vestra::FsFiscalResultsResponse& r) {
    response_map map{
        {"FFD", r.isFfd12 ? "1.2" : "1.05"},
        {"Datetime", ymdhm_text(r.dateTime)},
        {"Fiscal document", std::to_string(r.fdNumber)},
        {"Fiscal mark", std::to_string(r.fiscalMark)},
        {"INN", device_text(r.inn)},
        {"RNM", device_text(r.rnm)},
        {"Reason code", std::to_string(r.isFfd12 ? r.extendedReasonCode : r.reasonCode)},
        {"Tax code", std::to_string(r.taxCode)},
        {"Work mode", std::to_string(r.workMode)},
    };
    if (r.isFfd12) {
        map.emplace("INN OFD", device_text(r.innOfd));
        map.emplace("Work mode ext", std::to_string(r.workModeExt));
    }
    return map;
}

void print_document_result(const vestra::FdNumberFiscalMarkResponse& answer) {
    std::cout << format_response_map(make_response_map(answer, add_document_result_fields)) << '\n';
}

}  // namespace deskrun
