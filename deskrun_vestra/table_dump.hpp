#pragma once

#include <string_view>

#include "device/table_dump_line.hpp"

// The console's table dump: the shared dump line under the console's own header line.
namespace deskrun {

inline constexpr std::string_view table_dump_header =
    "// table,row,field,size,type,min,max,'name','value'";

using vestra::dump_field;
using vestra::dump_line_problem;
using vestra::format_dump_line;
using vestra::parse_dump_line;
using vestra::parsed_dump_line;

}  // namespace deskrun
