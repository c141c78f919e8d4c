// Classic methods that reach the device, through the JSON-RPC dispatcher, with the fuzz input as
// the device's answers past the framing: what the method bodies parse and store of them, and the
// reply the dispatcher makes of that.
//
// Input: one byte choosing a built method (modulo the list), then the answer script of
// AnswerScriptProtocol. Every reply must be a response object that reads back as JSON. Methods
// that make a device of their own from the connection URI, search for devices, reach the OFD or
// read or write files are left out: the fuzzer stays off the network and the disk.

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_catalogue.hpp"
#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "fuzz/answer_script_protocol.hpp"
#include "fuzz/fuzz_environment.hpp"

using vestra_fuzz::require;

namespace {

bool stays_on_the_script(std::string_view name) {
    for (const std::string_view word :
         {"Connect", "Find", "OFD", "Ofd", "Load", "Export", "Import", "File"}) {
        if (name.find(word) != std::string_view::npos) return false;
    }
    return true;
}

const std::vector<std::string>& methods() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> built;
        for (const auto& method : vestra::kClassicMethods) {
            if (method.built() && stays_on_the_script(method.name)) built.emplace_back(method.name);
        }
        return built;
    }();
    return names;
}

boost::json::value call(vestra::classic_interface& ci, std::string_view text) {
    boost::json::value response;
    vestra::invoke_classic_call(&ci, boost::json::parse(text), response);
    return response;
}

// The target's own settings, written once: a device the interface makes for itself never
// connects anywhere, and the waits for the printing (designed for 15 to 300 seconds, as by
// ResetECR's WaitForPrinting) end within tens of milliseconds, far inside the per-input timeout.
// The scripted device answers at once, so these are the only waits left.
constexpr std::string_view kSettings[] = {
    R"({"jsonrpc":"2.0","method":"Set_ConnectionURI","params":["stub://"],"id":1})",
    R"({"jsonrpc":"2.0","method":"Set_WaitForPrintingTimeout","params":[20],"id":1})",
    R"({"jsonrpc":"2.0","method":"Set_WaitForPrintingDelay","params":[1],"id":1})",
    R"({"jsonrpc":"2.0","method":"Set_ConnectionTimeout","params":[20],"id":1})",
};

void applySettings(vestra::classic_interface& ci) {
    for (const std::string_view setting : kSettings) {
        const auto response = call(ci, setting);
        require(response.as_object().contains("result"), "a setting of the target is refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vestra::classic_interface ci("fuzz");
    static const bool settled = (applySettings(ci), true);
    (void)settled;
    if (size == 0 || methods().empty()) return 0;
    const std::string& method = methods()[data[0] % methods().size()];
    ci.impl().device =
        std::make_unique<vestra::KorvelFiscalPrinter>(std::make_unique<vestra::NativeFiscalPrinter>(
            vestra_fuzz::answerScript(data + 1, size - 1), false));
    const auto response = call(ci, R"({"jsonrpc":"2.0","id":1,"method":")" + method + "\"}");
    const auto* object = response.if_object();
    require(object != nullptr && !object->empty(), "response is an object");
    require(object->contains("result") != object->contains("error"), "result or error");
    boost::system::error_code ec;
    boost::json::parse(boost::json::serialize(response), ec);
    require(!ec, "the response reads back as JSON");
    ci.impl().device.reset();
    return 0;
}
