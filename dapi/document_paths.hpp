#pragma once

#include <cstdint>
#include <string_view>

namespace vestra::dapi {

enum class document_kind : std::int32_t {
    status,
    registration,
    day_open,
    day_close,
    check,
    correction,
    unrecognised
};

// The kind whose literal starts at the path's eleventh character; the first ten characters
// are the caller's own and never looked at.
document_kind path_to_document_kind(std::string_view path);

// Whether the document's input text is parsed when it opens.
bool document_needs_input(document_kind kind);

}  // namespace vestra::dapi
