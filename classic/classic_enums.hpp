#pragma once

// The enumerations of the classic interface. Each is stored in 32 bits and may hold a number
// without a name; such a value is passed on unchanged and prints as nothing.

#include <fmt/format.h>

#include <cstdint>
#include <ostream>
#include <string_view>

namespace vestra {

// Each enumeration of classic/classic_enums.def, and the name of a value: empty for a number
// without one.
#define VESTRA_CLASSIC_ENUM(type, ...)              \
    enum class type : std::int32_t { __VA_ARGS__ }; \
    std::string_view enumName(type value);
#include "classic/classic_enums.def"
#undef VESTRA_CLASSIC_ENUM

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
