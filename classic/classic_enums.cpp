#include "classic/classic_enums.hpp"

#include <array>
#include <cstddef>

namespace vestra {
namespace {

template <std::size_t N>
std::string_view nameAt(const std::array<std::string_view, N>& names, std::int32_t value) {
    if (value < 0 || static_cast<std::size_t>(value) >= N) return {};
    return names[static_cast<std::size_t>(value)];
}

constexpr std::array<std::string_view, 7> kConnectionTypeNames{
    "Local", "ServerTcp", "ServerDCOM", "ESCAPE", "NotUsed", "Emulator", "Tcp"};
constexpr std::array<std::string_view, 3> kBarcodeAlignmentNames{"baCenter", "baLeft", "baRight"};
constexpr std::array<std::string_view, 2> kBinaryConversionNames{"BINARY_CONVERSION_NONE",
                                                                 "BINARY_CONVERSION_HEX"};
constexpr std::array<std::string_view, 6> kCodePageNames{
    "CODE_PAGE_DEFAULT",       "CODE_PAGE_RUSSIAN",        "CODE_PAGE_ARMENIAN_UNICODE",
    "CODE_PAGE_ARMENIAN_ANSI", "CODE_PAGE_KAZAKH_UNICODE", "CODE_PAGE_TURKMEN_UNICODE"};
constexpr std::array<std::string_view, 2> kFinishDocumentModeNames{"fdmTrailerDisabled",
                                                                   "fdmTrailerEnabled"};

}  // namespace

std::string_view enumName(ConnectionType value) {
    return nameAt(kConnectionTypeNames, static_cast<std::int32_t>(value));
}
std::string_view enumName(BarcodeAlignment value) {
    return nameAt(kBarcodeAlignmentNames, static_cast<std::int32_t>(value));
}
std::string_view enumName(BinaryConversion value) {
    return nameAt(kBinaryConversionNames, static_cast<std::int32_t>(value));
}
std::string_view enumName(CodePage value) {
    return nameAt(kCodePageNames, static_cast<std::int32_t>(value));
}
std::string_view enumName(FinishDocumentMode value) {
    return nameAt(kFinishDocumentModeNames, static_cast<std::int32_t>(value));
}

}  // namespace vestra
