#pragma once

// A facade connected over TCP on 127.0.0.1 to the device simulator, in V1 or V2.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "commands/native_fiscal_printer.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/sim/device_simulator.hpp"

namespace vestra::test {

// Short enough that a test that goes wrong ends quickly, long enough for a loaded machine.
inline constexpr std::int64_t kLinkTimeoutMs = 3000;

// Log lines go nowhere unless the developer points VESTRA_LOG_PATH somewhere.
inline void pinLogPath() { setenv("VESTRA_LOG_PATH", "/dev/null", 0); }

inline std::unique_ptr<PrinterProtocol> tcpProtocol(sim::Protocol protocol, std::uint16_t port) {
    auto io = std::make_unique<linkwork::TcpSocketIO>("127.0.0.1", port);
    io->setTimeout(kLinkTimeoutMs);
    std::unique_ptr<PrinterProtocol> result;
    if (protocol == sim::Protocol::V1) {
        result = std::make_unique<ProtocolV1>(std::move(io));
    } else {
        result = std::make_unique<ProtocolV2>(std::move(io));
    }
    result->setTimeout(kLinkTimeoutMs);
    return result;
}

struct FacadeBench {
    explicit FacadeBench(sim::Protocol protocol, sim::DeviceState state = {})
        : device((pinLogPath(), std::move(state))), tcp(device, protocol) {
        printer = std::make_unique<NativeFiscalPrinter>(tcpProtocol(protocol, tcp.port()), true);
    }
    ~FacadeBench() { printer.reset(); }

    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp;
    std::unique_ptr<NativeFiscalPrinter> printer;
};

inline const char* protocolLabel(sim::Protocol protocol) {
    return protocol == sim::Protocol::V1 ? "V1" : "V2";
}

}  // namespace vestra::test
