#include "deskrun_vestra/marking_model_printers.hpp"

#include "commands/status_commands.hpp"
#include "deskrun_vestra/value_forms.hpp"

namespace deskrun {

response_map add_device_model_fields(const vestra::GetDeviceModelCommandFields& model) {
    return {
        {"Device type", std::to_string(model.deviceType)},
        {"Device subtype", std::to_string(model.deviceSubtype)},
        {"Protocol version", std::to_string(model.protocolVersion)},
        {"Protocol subversion", std::to_string(model.protocolSubversion)},
        {"Device model", std::to_string(model.deviceModel)},
        {"Codepage", std::to_string(model.codePage)},
        {"Device description", device_text(model.name)},
    };
}

response_map add_font_parameters_fields(const vestra::FontParametrsFields& font) {
    return {
        {"area width dots", std::to_string(font.printWidth)},
        {"symbol width", std::to_string(font.symbolWidth)},
        {"symbol height", std::to_string(font.symbolHeight)},
        {"total fonts", std::to_string(font.fontCount)},
        {"symbols in line", font.symbolWidth == 0
                                ? std::string{"unknown"}
                                : std::to_string(font.printWidth / font.symbolWidth)},
    };
}

response_map make_device_model_map(const vestra::GetDeviceModelCommandFields& model) {
    return make_response_map(model, add_device_model_fields);
}

response_map make_font_parameters_map(const vestra::FontParametrsFields& font) {
    return make_response_map(font, add_font_parameters_fields);
}

}  // namespace deskrun
