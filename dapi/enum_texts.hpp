#pragma once

// The engine's enumerations, each followed by its name and the texts of its values in value
// order: a value's text is the text at its number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vestra::swagger::enums {

// An enumeration text that is not in the table.
class invalid_enum_value : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace vestra::swagger::enums

namespace vestra::dapi {

template <class E>
struct enum_texts;

enum class document_status : std::int32_t { queued, processing, done, error };
template <>
struct enum_texts<document_status> {
    static constexpr const char* name = "document_status";
    static constexpr std::array<std::string_view, 4> values{"queued", "processing", "done",
                                                            "error"};
};

enum class fs_version_type : std::int32_t { debug, production };
template <>
struct enum_texts<fs_version_type> {
    static constexpr const char* name = "fs_version_type";
    static constexpr std::array<std::string_view, 2> values{"debug", "production"};
};

enum class fs_km_exchange_state : std::int32_t { idle, read_started, waiting_for_reply };
template <>
struct enum_texts<fs_km_exchange_state> {
    static constexpr const char* name = "fs_km_exchange_state";
    static constexpr std::array<std::string_view, 3> values{"idle", "read_started",
                                                            "waiting_for_reply"};
};

enum class registration_document_type : std::int32_t {
    reg_report,
    reg_report_new_fs,
    reg_report_new_parameters
};
template <>
struct enum_texts<registration_document_type> {
    static constexpr const char* name = "registration_document_type";
    static constexpr std::array<std::string_view, 3> values{"reg_report", "reg_report_new_fs",
                                                            "reg_report_new_parameters"};
};

enum class check_document_operation_type : std::int32_t { in, in_return, out, out_return };
template <>
struct enum_texts<check_document_operation_type> {
    static constexpr const char* name = "check_document_operation_type";
    static constexpr std::array<std::string_view, 4> values{"in", "in_return", "out", "out_return"};
};

// The text of a value, or nothing for a value outside its enumeration (a device byte can be
// anything).
template <class E>
std::optional<std::string_view> enum_text(E value) {
    const auto& texts = enum_texts<E>::values;
    const auto v = static_cast<std::int64_t>(value);
    if (v < 0 || v >= static_cast<std::int64_t>(texts.size())) return std::nullopt;
    return texts[static_cast<std::size_t>(v)];
}

// The position of the first of `texts` equal to `text` (exact bytes, no trimming); throws
// invalid_enum_value "unable to convert <text> to <name>" otherwise.
std::size_t enum_index_from_text(std::span<const std::string_view> texts, std::string_view text,
                                 const char* name);

template <class E>
E enum_from_text(std::string_view text) {
    return static_cast<E>(enum_index_from_text(enum_texts<E>::values, text, enum_texts<E>::name));
}

}  // namespace vestra::dapi
