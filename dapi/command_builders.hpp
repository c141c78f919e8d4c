#pragma once

// Builders: each appends the device commands of one document kind to a command list. Every
// command carries `password`, the context's administrator password. Value checks that fail
// throw (OutOfRangeException with "Invalid property <name>", or a runtime error), and the
// commands appended before stay in the list.

#include <cstdint>

#include "dapi/doc_commands.hpp"
#include "dapi/input_models.hpp"

namespace vestra::dapi {

// FF01, FF39, FF68, FF04, FF03.
void build_status_commands(doc_command_list& commands, std::uint32_t password);
// [1E cashier], E0.
void build_day_open_commands(doc_command_list& commands, std::uint32_t password,
                             const day_document& document);
// [1E cashier], 41.
void build_day_close_commands(doc_command_list& commands, std::uint32_t password,
                              const day_document& document);
// 8D, FF0C per present text member, per item FF46 and FF67 per marking code, FF45.
void build_check_commands(doc_command_list& commands, std::uint32_t password,
                          const check_document& document);

// Table and field of the cashier's name.
inline constexpr std::uint8_t kCashierTable = 2;
inline constexpr std::uint16_t kCashierRow = 30;
inline constexpr std::uint8_t kCashierField = 2;

}  // namespace vestra::dapi
