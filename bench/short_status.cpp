/*
 * Builds the short status request and obtains its answer by executing it on a simulated device
 * created anew for each call.
 */
#include "bench/short_status.hpp"

#include "commands/default_settings.hpp"

namespace vestra_bench {

std::vector<std::uint8_t> shortStatusRequest() {
    std::vector<std::uint8_t> request{0x10};
    const std::uint32_t password = vestra::settings::operatorPassword();
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i) request.push_back(static_cast<std::uint8_t>(password >> (8 * i)));
    return request;
}

std::vector<std::uint8_t> shortStatusAnswer(sim::Protocol protocol) {
    sim::DeviceSimulator device;
    return device.execute(protocol, shortStatusRequest(), sim::ActiveFaults{}).answer;
}

}  // namespace vestra_bench
