/*
 * Formats the refusal of an oversized property value, giving the property name, the actual size
 * and the 1048576-byte bound.
 */
#include "classic/property_value_bound.hpp"

#include <fmt/format.h>

#include "protocol/exceptions.hpp"

namespace vestra {

void throwPropertyValueTooLong(std::string_view name, std::size_t size) {
    throw OutOfRangeException(
        fmt::format("{}: a value of {} bytes, longer than the {} a property may hold", name, size,
                    kMaxPropertyValueBytes));
}

}  // namespace vestra
