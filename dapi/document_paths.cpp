/*
 * Maps a document path to its kind by comparing fixed literals after a ten-character prefix.
 */
#include "dapi/document_paths.hpp"

#include <array>
#include <utility>

namespace vestra::dapi {

namespace {

constexpr std::size_t kLiteralOffset = 10;

constexpr std::array<std::pair<std::string_view, document_kind>, 6> kLiterals = {{
    {"service/status", document_kind::status},
    {"service/registration", document_kind::registration},
    {"service/day/open", document_kind::day_open},
    {"service/day/close", document_kind::day_close},
    {"operation/check", document_kind::check},
    {"operation/correction", document_kind::correction},
}};

}  // namespace

document_kind path_to_document_kind(std::string_view path) {
    if (path.size() < kLiteralOffset) return document_kind::unrecognised;
    for (const auto& [literal, kind] : kLiterals) {
        // Matches only the start of the remainder, so "0123456789service/status/x" is still a
        // status document. No literal begins with another, so the table's order does not affect
        // the answer.
        if (path.find(literal, kLiteralOffset) == kLiteralOffset) return kind;
    }
    return document_kind::unrecognised;
}

bool document_needs_input(document_kind kind) {
    return kind != document_kind::status && kind != document_kind::unrecognised;
}

}  // namespace vestra::dapi
