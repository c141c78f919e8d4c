#pragma once

// The engine's enumerations and their one shared text table. Each enumeration owns a run of
// rows; a value's text is the row at the run's first row plus the value.

#include <cstddef>
#include <cstdint>
#include <optional>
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

enum class document_status : std::int32_t { queued, processing, done, error };
enum class fs_version_type : std::int32_t { debug, production };
enum class fs_km_exchange_state : std::int32_t { idle, read_started, waiting_for_reply };
enum class registration_document_type : std::int32_t {
    reg_report,
    reg_report_new_fs,
    reg_report_new_parameters
};
enum class check_document_operation_type : std::int32_t { in, in_return, out, out_return };

inline constexpr std::size_t kEnumTextRows = 16;

// Row `row` of the table; empty past its end.
std::string_view enum_table_text(std::size_t row);

template <class E>
struct enum_run;
template <>
struct enum_run<document_status> {
    static constexpr std::size_t first = 0, count = 4;
    static constexpr const char* name = "document_status";
};
template <>
struct enum_run<fs_version_type> {
    static constexpr std::size_t first = 4, count = 2;
    static constexpr const char* name = "fs_version_type";
};
template <>
struct enum_run<fs_km_exchange_state> {
    static constexpr std::size_t first = 6, count = 3;
    static constexpr const char* name = "fs_km_exchange_state";
};
template <>
struct enum_run<registration_document_type> {
    static constexpr std::size_t first = 9, count = 3;
    static constexpr const char* name = "registration_document_type";
};
template <>
struct enum_run<check_document_operation_type> {
    static constexpr std::size_t first = 12, count = 4;
    static constexpr const char* name = "check_document_operation_type";
};

// The text of a value, or nothing for a value outside its run (a device byte can be anything).
template <class E>
std::optional<std::string_view> enum_text(E value) {
    const auto v = static_cast<std::int64_t>(value);
    if (v < 0 || v >= static_cast<std::int64_t>(enum_run<E>::count)) return std::nullopt;
    return enum_table_text(enum_run<E>::first + static_cast<std::size_t>(v));
}

// The first row of the run equal to `text` (exact bytes, no trimming); throws
// invalid_enum_value "unable to convert <text> to <enumeration>" otherwise.
std::size_t enum_row_from_text(std::string_view text, std::size_t first, std::size_t count,
                               const char* name);

template <class E>
E enum_from_text(std::string_view text) {
    return static_cast<E>(
        enum_row_from_text(text, enum_run<E>::first, enum_run<E>::count, enum_run<E>::name) -
        enum_run<E>::first);
}

}  // namespace vestra::dapi
