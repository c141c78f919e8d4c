#pragma once

#include <cstdint>
#include <string>

#include "commands/fs_document_commands.hpp"
#include "commands/fs_status_commands.hpp"
#include "deskrun_vestra/response_map.hpp"

// Printers of the fiscal storage's status, version, end of life, OFD exchange status and the
// calculation report.
namespace deskrun {

// The "Warning flags" value: the byte in decimal, LF, then one "true"/"false" line per bit.
std::string add_fs_warning_fields(std::uint8_t warnings);

response_map add_fs_status_fields(const vestra::GetFsStatusCommandFields& status);
response_map add_fs_version_fields(const vestra::GetFsVersionInfoCommandFields& version);
response_map add_fs_duration_fields(const vestra::GetFsDurationCommandFields& duration);
response_map add_exchange_status_fields(const vestra::GetInfoExchangeStatusCommandFields& status);
response_map add_calculation_report_fields(const vestra::FsCalculationReportFields& report);

}  // namespace deskrun
