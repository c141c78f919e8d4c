/*
 * Finds a text's position in an enumeration's table by linear search; enum_from_text casts that
 * position to the value, so "out" at position 2 becomes check_document_operation_type::out.
 */
#include "dapi/enum_texts.hpp"

namespace vestra::dapi {

std::size_t enum_index_from_text(std::span<const std::string_view> texts, std::string_view text,
                                 const char* name) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return i;
    }
    throw swagger::enums::invalid_enum_value("unable to convert " + std::string(text) + " to " +
                                             name);
}

}  // namespace vestra::dapi
