#pragma once

#include "deskrun_vestra/response_map.hpp"

namespace vestra {
struct GetDeviceModelCommandFields;
struct FontParametrsFields;
}  // namespace vestra

// Printers of the device model and the font parameters.
namespace deskrun {

response_map add_device_model_fields(const vestra::GetDeviceModelCommandFields& model);
response_map add_font_parameters_fields(const vestra::FontParametrsFields& font);

response_map make_device_model_map(const vestra::GetDeviceModelCommandFields& model);
response_map make_font_parameters_map(const vestra::FontParametrsFields& font);

}  // namespace deskrun
