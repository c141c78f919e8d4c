#include "dapi/enum_texts.hpp"

#include <array>

namespace vestra::dapi {

namespace {

constexpr std::array<std::string_view, kEnumTextRows> kRows = {
    "queued",
    "processing",
    "done",
    "error",
    "debug",
    "production",
    "idle",
    "read_started",
    "waiting_for_reply",
    "reg_report",
    "reg_report_new_fs",
    "reg_report_new_parameters",
    "in",
    "in_return",
    "out",
    "out_return",
};

}  // namespace

std::string_view enum_table_text(std::size_t row) {
    return row < kRows.size() ? kRows[row] : std::string_view{};
}

std::size_t enum_row_from_text(std::string_view text, std::size_t first, std::size_t count,
                               const char* name) {
    for (std::size_t row = first; row < first + count && row < kRows.size(); ++row) {
        if (kRows[row] == text) return row;
    }
    throw swagger::enums::invalid_enum_value("unable to convert " + std::string(text) + " to " +
                                             name);
}

}  // namespace vestra::dapi
