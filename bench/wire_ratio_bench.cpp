// The driver against a raw socket, V1 short status (0x10) over loopback TCP. Both talk to the
// same raw device (bench/raw_wire_pair.hpp) that answers ACK and the answer in one write; the
// raw client does exactly the driver's bytes in plain blocking calls. Every thread of the
// program runs on one core (the first of the ones it may use: start it under `taskset -c N` to
// choose), so both ends share it as in the measurements in the README.
//
// Each benchmark iteration is one round: a burst of raw exchanges and a burst of driver
// exchanges, in alternating order; the counters give the median over the rounds:
//   raw/s, driver/s    exchanges per second of each
//   driver/raw         the ratio of the two within each round (the figure that counts)
//   extra_us           the driver's extra time per exchange

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/one_core_rounds.hpp"
#include "bench/raw_wire_pair.hpp"
#include "bench/short_status.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "protocol/protocol_v1.hpp"

namespace {

using vestra::bench::alternating;
using vestra::bench::median;
using vestra::bench::pinToOneCore;
using vestra::bench::smallest;

constexpr int kBurst = 2000;

template <typename Exchange>
double perSecond(Exchange&& exchange, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBurst && ok; ++i) ok = exchange();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return kBurst / took.count();
}

void V1DriverToRaw(benchmark::State& state) {
    const auto request = vestra_bench::shortStatusRequest();
    const auto answer = vestra_bench::shortStatusAnswer(sim::Protocol::V1);
    vestra_bench::RawDevice device(vestra_bench::v1Frame(answer));
    vestra_bench::RawClient raw(device.port(), vestra_bench::v1Frame(request));

    auto io = std::make_unique<linkwork::TcpSocketIO>("127.0.0.1", device.port());
    io->setTimeout(3000);
    auto protocol = std::make_unique<vestra::ProtocolV1>(std::move(io));
    protocol->setTimeout(3000);
    vestra::NativeFiscalPrinter printer(std::move(protocol), false);
    if (printer.connect().error != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    const auto rawExchange = [&] { return raw.exchange(); };
    const auto driverExchange = [&] { return printer.readShortStatus().error == 0; };

    std::vector<double> rawRates, driverRates, ratios;
    bool ok = true;
    for (auto _ : state) {
        const auto [r, d] = alternating(
            state.iterations(), [&] { return perSecond(rawExchange, ok); },
            [&] { return perSecond(driverExchange, ok); });
        if (!ok) {
            state.SkipWithError("an exchange failed");
            break;
        }
        rawRates.push_back(r);
        driverRates.push_back(d);
        ratios.push_back(d / r);
    }
    const double rawRate = median(rawRates);
    const double driverRate = median(driverRates);
    state.counters["raw/s"] = rawRate;
    state.counters["driver/s"] = driverRate;
    state.counters["driver/raw"] = median(ratios);
    state.counters["min_ratio"] = smallest(ratios);
    state.counters["extra_us"] =
        rawRate > 0 && driverRate > 0 ? 1e6 / driverRate - 1e6 / rawRate : 0;
}

BENCHMARK(V1DriverToRaw)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Before the first logger and the first thread: both inherit what is set here.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    if (!pinToOneCore()) return 1;
    const char* flags = std::getenv("VESTRA_LOG_FLAGS");
    benchmark::AddCustomContext("VESTRA_LOG_FLAGS", flags != nullptr ? flags : "unset (all on)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
