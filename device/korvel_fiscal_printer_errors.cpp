// Texts of result codes: the device's own where it can describe its codes, else the catalogue's.
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/code_page.hpp"

namespace vestra {

std::string KorvelFiscalPrinter::getErrorDescription(std::int32_t code) {
    const std::string catalogue = errorText(code, getLanguage());
    if (code <= 0) return catalogue;
    if (properties_.isCached(DeviceProperties::kWideModelCached) && !properties_.flagBit36()) {
        return catalogue;
    }
    try {
        if (auto it = errorTexts_.find(code); it != errorTexts_.end()) return it->second;
        const auto r = getNative().getErrorDescription(static_cast<std::uint8_t>(code & 0xFF));
        if (r.error != 0) return catalogue;
        const std::string text = cp1251ToUtf8(r.text);
        errorTexts_.emplace(code, text);
        return text;
    } catch (...) {
        return catalogue;
    }
}

}  // namespace vestra
