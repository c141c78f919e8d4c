// ConnectionURI set by a client: the parse never fails but with its two number errors, and what
// it reads back builds a text that reads back into the same connection properties.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "fuzz/fuzz_environment.hpp"

using vestra::classic_interface;
using vestra_fuzz::require;

namespace {

auto connectionProperties(classic_interface& ci) {
    return std::make_tuple(static_cast<int>(ci.Get_ConnectionType()), ci.Get_BaudRate(),
                           ci.impl().ComPath.get(), ci.Get_ProtocolType(), ci.Get_Timeout(),
                           ci.Get_TCPPort(), ci.Get_IPAddress(), ci.Get_ComputerName());
}

// A port or host name that a URI carries as it stands; other names (with ':', '?', '%' and the
// like) are kept verbatim by the builder, and reading its text back may split them otherwise.
bool plainName(const std::string& name) {
    // A slash inside a relative name would become the end of the host.
    if (name.empty() || (name.find('/') != std::string::npos && name[0] != '/')) return false;
    for (unsigned char c : name) {
        if (!(std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_' || c == '/')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static classic_interface ci("fuzz");
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ci.Set_ConnectionURI(text);
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }
    // Only serial and TCP texts are rebuilt from the properties.
    const auto type = ci.Get_ConnectionType();
    if (type != vestra::ConnectionType::Local && type != vestra::ConnectionType::Tcp) return 0;
    const bool serial = type == vestra::ConnectionType::Local;
    const std::string name = serial ? ci.impl().ComPath.get() : ci.Get_ComputerName();
    if (!plainName(name) || (!serial && name.find('/') != std::string::npos)) return 0;
    ci.Set_PortNumber(0);
    const std::string rebuilt = ci.Get_ConnectionURI();
    const auto before = connectionProperties(ci);
    ci.Set_ConnectionURI(rebuilt);
    require(ci.Get_ConnectionURI() == rebuilt, "a rebuilt connection URI does not parse");
    require(connectionProperties(ci) == before, "a rebuilt connection URI reads back otherwise");
    return 0;
}
