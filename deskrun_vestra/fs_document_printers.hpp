#pragma once

#include <cstdint>

#include "commands/base_response.hpp"
#include "commands/fs_document_commands.hpp"
#include "deskrun_vestra/response_map.hpp"

// Printers of the answers that describe fiscal documents: a report just formed, a document
// found by its number, the registration results.
namespace deskrun {

const char* document_type_name(std::uint8_t type);
const char* operation_type_name(std::uint8_t type);

response_map add_document_result_fields(const vestra::FdNumberFiscalMarkResponse& answer);
response_map add_found_document_fields(const vestra::FoundFiscalDocFields& answer);
response_map add_fiscalization_result_fields(const vestra::FsFiscalResultsResponse& answer);

// The document result's lines and one LF on standard output.
void print_document_result(const vestra::FdNumberFiscalMarkResponse& answer);

}  // namespace deskrun
