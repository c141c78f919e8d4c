// Commands per second of the short status command (0x10) through the command facade:
//   ShortStatusTcp     over loopback TCP to the device simulator (the whole round trip; the
//                      simulator sends ACK and answer in one write)
//   ShortStatusMemory  over the simulator's in-memory link (no sockets; one thread hop each way)
//   ShortStatusCanned  over a transport that answers at once on the caller's thread: the
//                      driver's own cost per command (serialise, frame, parse, log switches)
// Each runs in V1 and V2. The driver's log switches come from VESTRA_LOG_FLAGS as usual (unset
// means all on); the log output goes to /dev/null unless VESTRA_LOG_PATH names a place.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/canned_answer_io.hpp"
#include "bench/short_status.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/memory_io_layer.hpp"
#include "tests/sim/memory_link.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace {

constexpr std::int64_t kTimeoutMs = 3000;

sim::Protocol simProtocol(const benchmark::State& state) {
    return state.range(0) == 1 ? sim::Protocol::V1 : sim::Protocol::V2;
}

std::unique_ptr<vestra::PrinterProtocol> makeProtocol(sim::Protocol protocol,
                                                      std::unique_ptr<linkwork::IoLayer> io) {
    io->setTimeout(kTimeoutMs);
    std::unique_ptr<vestra::PrinterProtocol> result;
    if (protocol == sim::Protocol::V1) {
        result = std::make_unique<vestra::ProtocolV1>(std::move(io));
    } else {
        result = std::make_unique<vestra::ProtocolV2>(std::move(io));
    }
    result->setTimeout(kTimeoutMs);
    return result;
}

// Runs the short status until the benchmark has its figures; a failed command ends the run with
// the driver's result code, so a broken link never passes for a fast one.
void runShortStatus(benchmark::State& state, std::unique_ptr<vestra::PrinterProtocol> protocol) {
    vestra::NativeFiscalPrinter printer(std::move(protocol), false);
    if (printer.connect().error != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        const auto status = printer.readShortStatus();
        if (status.error != 0) {
            state.SkipWithError(("short status failed: " + std::to_string(status.error)).c_str());
            break;
        }
        benchmark::DoNotOptimize(status.flags);
    }
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ShortStatusTcp(benchmark::State& state) {
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp(device, simProtocol(state));
    tcp.setOneWrite(true);  // the device's side costs as little as it can
    runShortStatus(state, makeProtocol(simProtocol(state), std::make_unique<linkwork::TcpSocketIO>(
                                                               "127.0.0.1", tcp.port())));
}

void ShortStatusMemory(benchmark::State& state) {
    sim::DeviceSimulator device;
    sim::MemoryLink link(device, simProtocol(state));
    runShortStatus(state,
                   makeProtocol(simProtocol(state), std::make_unique<sim::MemoryIoLayer>(link)));
}

void ShortStatusCanned(benchmark::State& state) {
    const auto framing = simProtocol(state) == sim::Protocol::V1 ? vestra_bench::Framing::V1
                                                                 : vestra_bench::Framing::V2;
    runShortStatus(state,
                   makeProtocol(simProtocol(state),
                                std::make_unique<vestra_bench::CannedAnswerIo>(
                                    framing, vestra_bench::shortStatusAnswer(simProtocol(state)))));
}

void protocols(benchmark::internal::Benchmark* b) { b->ArgName("V")->Arg(1)->Arg(2); }

BENCHMARK(ShortStatusTcp)->Apply(protocols)->UseRealTime();
BENCHMARK(ShortStatusMemory)->Apply(protocols)->UseRealTime();
BENCHMARK(ShortStatusCanned)->Apply(protocols);

}  // namespace

int main(int argc, char** argv) {
    // Before the first logger: that one fixes where the log output goes.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    const char* flags = std::getenv("VESTRA_LOG_FLAGS");
    benchmark::AddCustomContext("VESTRA_LOG_FLAGS", flags != nullptr ? flags : "unset (all on)");
    benchmark::AddCustomContext("VESTRA_LOG_PATH", std::getenv("VESTRA_LOG_PATH"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
