// A receipt of the older commands (open, 20 items, close: 22 commands) against a V1 device that
// answers at once on the caller's thread (bench/canned_answer_io.hpp):
//   facade    the 22 commands straight through NativeFiscalPrinter
//   classic   the same 22 calls through classic_interface, inputs set beforehand: twenty equal
//             item lines, so no property changes between the calls
//   pos       a point-of-sale program's receipt through classic_interface: Quantity, Price and
//             StringForPrinting set before each item (20 different names), Summ1 before the
//             close; against the facade sending the same 20 names
//   json_rpc  the pos receipt as JSON-RPC requests with named parameters (invoke_classic_call,
//             each request text parsed and each reply serialised, as the server does)
// Every side has a device object of its own. The log switches are at their defaults unless
// VESTRA_LOG_FLAGS says otherwise, and the log goes to a file (VESTRA_LOG_PATH, else
// /tmp/bench_classic_receipt.log). Every thread runs on one core.
//
// Each benchmark iteration is one round: bursts of receipts, the facade and the classic side of
// each pair in alternating order; the counters give the median over the rounds:
//   facade_us, classic_us, pos_us, json_rpc_us   microseconds per receipt
//   classic/facade   the classic layer's cost per receipt against the facade's for the same 22
//                    calls (the figure that counts; goal at most 1.5)
//   pos/facade       the same with the per-item property writes, each traced as every call is
//   json_rpc/facade  the pos receipt over JSON-RPC against the facade's

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/canned_answer_io.hpp"
#include "bench/one_core_rounds.hpp"
#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "protocol/protocol_v1.hpp"

namespace {

using vestra::bench::alternating;
using vestra::bench::microsEach;
using vestra::bench::RoundFigures;

constexpr int kItems = 20;
constexpr int kBurst = 50;  // receipts per side and round
constexpr std::int64_t kTimeoutMs = 3000;
constexpr std::uint64_t kPrice = 12345;
constexpr std::uint64_t kThousandths = 1000;
constexpr std::uint64_t kPaid = kPrice * kItems;
constexpr std::uint8_t kDepartment = 1;
constexpr std::uint8_t kTax1 = 1;

std::unique_ptr<vestra::KorvelFiscalPrinter> makeDevice() {
    const std::uint8_t op = 1;
    const std::map<std::uint8_t, std::vector<std::uint8_t>> answers{
        {0x8D, {op}}, {0x80, {op}}, {0x85, {op, 0, 0, 0, 0, 0}}};
    auto io = std::make_unique<vestra_bench::CannedAnswerIo>(answers);
    io->setTimeout(kTimeoutMs);
    auto protocol = std::make_unique<vestra::ProtocolV1>(std::move(io));
    protocol->setTimeout(kTimeoutMs);
    return std::make_unique<vestra::KorvelFiscalPrinter>(
        std::make_unique<vestra::NativeFiscalPrinter>(std::move(protocol), true));
}

using Names = std::vector<std::string>;

Names itemNames(bool allEqual) {
    Names names;
    for (int i = 1; i <= kItems; ++i) {
        names.push_back(allEqual ? std::string("Товар") : "Товар " + std::to_string(i));
    }
    return names;
}

bool facadeReceipt(vestra::NativeFiscalPrinter& n, const Names& names) {
    bool ok = n.openCheck(0).error == 0;
    for (const std::string& name : names) {
        ok = ok && n.sale({kThousandths, kPrice, kDepartment, {kTax1, 0, 0, 0}, name}).error == 0;
    }
    return ok && n.closeCheck(kPaid, 0, 0, 0, 0, 0, 0, 0, 0, "").error == 0;
}

// The inputs of the equal-items receipt, set once.
void setReceiptInputs(vestra::classic_interface& ci) {
    ci.Set_CheckType(0);
    ci.Set_Department(kDepartment);
    ci.Set_Tax1(kTax1);
    ci.Set_Quantity(1);
    ci.Set_Price(kPrice);
    ci.Set_StringForPrinting("Товар");
    ci.Set_Summ1(kPaid);
}

bool classicReceipt(vestra::classic_interface& ci) {
    bool ok = ci.OpenCheck() == 0;
    for (int i = 0; i < kItems; ++i) ok = ok && ci.Sale() == 0;
    return ok && ci.CloseCheck() == 0;
}

bool posReceipt(vestra::classic_interface& ci, const Names& names) {
    ci.Set_CheckType(0);
    bool ok = ci.OpenCheck() == 0;
    for (const std::string& name : names) {
        ci.Set_Quantity(1);
        ci.Set_Price(kPrice);
        ci.Set_StringForPrinting(name);
        ok = ok && ci.Sale() == 0;
    }
    ci.Set_Summ1(kPaid);
    ci.Set_StringForPrinting("");
    return ok && ci.CloseCheck() == 0;
}

// The receipt's requests as a client sends them: texts, parsed on each call.
std::vector<std::string> rpcRequests(const Names& names) {
    std::vector<std::string> requests;
    int id = 0;
    auto request = [&](const char* method, boost::json::object params) {
        boost::json::object r{{"jsonrpc", "2.0"}, {"method", method}, {"id", ++id}};
        r["params"] = std::move(params);
        requests.push_back(boost::json::serialize(r));
    };
    request("OpenCheck", {{"CheckType", 0}});
    for (const std::string& name : names) {
        request("Sale", {{"Quantity", 1.0},
                         {"Price", kPrice},
                         {"Department", kDepartment},
                         {"Tax1", kTax1},
                         {"StringForPrinting", name}});
    }
    request("CloseCheck", {{"Summ1", kPaid}, {"StringForPrinting", ""}});
    return requests;
}

bool rpcReceipt(vestra::classic_interface& ci, const std::vector<std::string>& requests,
                std::string& reply) {
    for (const std::string& text : requests) {
        boost::json::value response;
        vestra::invoke_classic_call(&ci, boost::json::parse(text), response);
        reply = boost::json::serialize(response);
        const auto* result = response.as_object().if_contains("result");
        const auto* code = result != nullptr && result->is_object()
                               ? result->as_object().if_contains("ResultCode")
                               : nullptr;
        if (code == nullptr || code->to_number<int>() != 0) return false;
    }
    return true;
}

void ClassicReceipt(benchmark::State& state) {
    const Names equalNames = itemNames(true);
    const Names posNames = itemNames(false);
    auto facadeDevice = makeDevice();
    vestra::NativeFiscalPrinter& native = facadeDevice->getNative();
    vestra::classic_interface classic("bench_receipt");
    classic.impl().device = makeDevice();
    vestra::classic_interface pos("bench_receipt_pos");
    pos.impl().device = makeDevice();
    pos.Set_Department(kDepartment);
    pos.Set_Tax1(kTax1);
    vestra::classic_interface rpc("bench_receipt_rpc");
    rpc.impl().device = makeDevice();
    const std::vector<std::string> requests = rpcRequests(posNames);
    std::string reply;

    setReceiptInputs(classic);
    const char* failed = !facadeReceipt(native, posNames)    ? "the facade's receipt failed"
                         : !classicReceipt(classic)          ? "the classic receipt failed"
                         : !posReceipt(pos, posNames)        ? "the pos receipt failed"
                         : !rpcReceipt(rpc, requests, reply) ? reply.c_str()
                                                             : nullptr;
    if (failed != nullptr) {
        state.SkipWithError(failed);
        return;
    }
    RoundFigures rounds;
    for (auto _ : state) {
        const auto [f, c] = alternating(
            state.iterations(),
            [&] { return microsEach(kBurst, [&] { return facadeReceipt(native, equalNames); }); },
            [&] { return microsEach(kBurst, [&] { return classicReceipt(classic); }); });
        const auto [fp, p] = alternating(
            state.iterations(),
            [&] { return microsEach(kBurst, [&] { return facadeReceipt(native, posNames); }); },
            [&] { return microsEach(kBurst, [&] { return posReceipt(pos, posNames); }); });
        const double r = microsEach(kBurst, [&] { return rpcReceipt(rpc, requests, reply); });
        if (f == 0 || c == 0 || fp == 0 || p == 0 || r == 0) {
            state.SkipWithError("a receipt failed");
            break;
        }
        rounds.add("facade_us", f);
        rounds.add("classic_us", c);
        rounds.add("pos_us", p);
        rounds.add("json_rpc_us", r);
        rounds.add("classic/facade", c / f);
        rounds.add("pos/facade", p / fp);
        rounds.add("json_rpc/facade", r / fp);
    }
    rounds.report(state, "classic/facade", "ratio");
}

BENCHMARK(ClassicReceipt)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Before the first logger and the first thread: both inherit what is set here.
    setenv("VESTRA_LOG_PATH", "/tmp/bench_classic_receipt.log", 0);
    const char* flags = std::getenv("VESTRA_LOG_FLAGS");
    benchmark::AddCustomContext("VESTRA_LOG_FLAGS", flags != nullptr ? flags : "unset (all on)");
    benchmark::AddCustomContext("VESTRA_LOG_PATH", std::getenv("VESTRA_LOG_PATH"));
    return vestra::bench::runOnOneCore(argc, argv);
}
