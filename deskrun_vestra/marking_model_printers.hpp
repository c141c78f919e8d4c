#pragma once

#include <cstdint>
#include <string>

#include "commands/marking_commands.hpp"
#include "commands/online_payment_commands.hpp"
#include "commands/status_commands.hpp"
#include "deskrun_vestra/response_map.hpp"

// Printers of the marking states, the device model, the font parameters and the state of an
// online payment.
namespace deskrun {

// The allowed marking commands byte: the byte in decimal, LF, then one "true"/"false" line per
// command ( B1 to B7 additional code 3; there is no line for B4).
std::string add_marking_flags_fields(std::uint8_t flags);

response_map add_marking_check_state_fields(const vestra::MarkingCheckStateFields& state);
response_map add_marking_exchange_state_fields(
    const vestra::MarkingNotificationsExchangeStateFields& state);
response_map add_online_payment_state_fields(const vestra::OnlinePaymentStateCommandFields& state);

response_map add_device_model_fields(const vestra::GetDeviceModelCommandFields& model);
response_map add_font_parameters_fields(const vestra::FontParametrsFields& font);

}  // namespace deskrun
