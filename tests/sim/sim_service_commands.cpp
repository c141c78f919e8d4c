// Service commands of the simulated device.
#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// The link's plain transfer exists only in protocol V1; the V1 session switches its framing
// when it sees the state change.
CommandHandler plainTransfer(bool on) {
    return [on](const CommandRequest& r, DeviceState& s) {
        if (r.protocol != Protocol::V1) return Answer{result::notSupported, {}};
        s.plainTransfer = on;
        return Answer{};
    };
}

}  // namespace

void registerServiceCommands(CommandTable& t) {
    t.add(serviceKey(0x05), {false, 4, plainTransfer(true)});
    t.add(serviceKey(0x06), {false, 4, plainTransfer(false)});
}

}  // namespace sim
