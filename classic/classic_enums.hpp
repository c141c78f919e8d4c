#pragma once

// The enumerations of the classic interface. Each is stored in 32 bits and may hold a number
// without a name; such a value is passed on unchanged and prints as nothing.

#include <fmt/format.h>

#include <cstdint>
#include <ostream>
#include <string_view>

namespace vestra {

enum class ConnectionType : std::int32_t {
    Local = 0,
    ServerTcp = 1,
    ServerDCOM = 2,
    ESCAPE = 3,
    NotUsed = 4,
    Emulator = 5,
    Tcp = 6,
};

enum class BarcodeAlignment : std::int32_t { baCenter = 0, baLeft = 1, baRight = 2 };

enum class BinaryConversion : std::int32_t {
    BINARY_CONVERSION_NONE = 0,
    BINARY_CONVERSION_HEX = 1,
};

enum class CodePage : std::int32_t {
    CODE_PAGE_DEFAULT = 0,
    CODE_PAGE_RUSSIAN = 1,
    CODE_PAGE_ARMENIAN_UNICODE = 2,
    CODE_PAGE_ARMENIAN_ANSI = 3,
    CODE_PAGE_KAZAKH_UNICODE = 4,
    CODE_PAGE_TURKMEN_UNICODE = 5,
};

enum class FinishDocumentMode : std::int32_t { fdmTrailerDisabled = 0, fdmTrailerEnabled = 1 };

// The value's name, empty for a number without one.
std::string_view enumName(ConnectionType value);
std::string_view enumName(BarcodeAlignment value);
std::string_view enumName(BinaryConversion value);
std::string_view enumName(CodePage value);
std::string_view enumName(FinishDocumentMode value);

template <class E>
concept ClassicEnum = requires(E e) {
    { enumName(e) } -> std::same_as<std::string_view>;
};

template <ClassicEnum E>
std::ostream& operator<<(std::ostream& out, E value) {
    return out << enumName(value);
}

}  // namespace vestra

template <vestra::ClassicEnum E>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(E value, FormatContext& ctx) const {
        return fmt::formatter<std::string_view>::format(vestra::enumName(value), ctx);
    }
};
