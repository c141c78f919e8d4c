// A 50-item check document through the engine's C interface, from open to result: parse, every
// request fetched, every canned device reply handed back, the document JSON written, close.
// The context is made once, as a caller keeps it.
//
// The driver's log switches come from VESTRA_LOG_FLAGS as usual (unset means all on, and the
// engine's one debug line per call is then formatted); the log output goes to /dev/null unless
// VESTRA_LOG_PATH names a place.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dapi/dapi_fr.h"

namespace {

constexpr int kItems = 50;

std::string checkDocument() {
    std::string items;
    for (int i = 0; i < kItems; ++i) {
        if (i != 0) items += ',';
        items += R"({"name":"Товар номер )" + std::to_string(i) +
                 R"(","price":123.45,"quantity":2,"vat_type":1,"total":246.9,"vat_total":41.15,)"
                 R"("payment_method_type":4,"payment_attribute_type":1})";
    }
    return R"({"operation_type":"in","tax_system_type":1,"cashier":"Иванов И.И.",)"
           R"("cashier_inn":"123456789012","items":[)" +
           items + R"(],"total_cash":12345,"vat1_sum":2057.5})";
}

using Bytes = std::vector<std::uint8_t>;

// Replies in command order: open check, one TLV (cashier), one TLV (cashier INN), the items,
// close.
std::vector<Bytes> replies() {
    std::vector<Bytes> r;
    r.push_back({0x8D, 0x00, 0x1E});
    r.push_back({0xFF, 0x0C, 0x00});
    r.push_back({0xFF, 0x0C, 0x00});
    for (int i = 0; i < kItems; ++i) r.push_back({0xFF, 0x46, 0x00});
    r.push_back({0xFF, 0x45, 0x00, 0x39, 0x30, 0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x01, 0x02,
                 0x03, 0x04});
    return r;
}

void CheckDocumentOpenToResult(benchmark::State& state) {
    const std::string input = checkDocument();
    const std::vector<Bytes> canned = replies();
    dapi_fr_context* context = dapi_fr_init(R"({"admin_password":30})");
    std::vector<std::uint8_t> request(65535);
    std::vector<char> message(2048);
    std::vector<char> result(65535);
    for (auto _ : state) {
        dapi_fr_document* document =
            dapi_fr_doc_open(context, "/api/v1/0/operation/check", input.c_str());
        std::size_t count = 0;
        std::size_t length = 0;
        if (dapi_fr_doc_parse(document, &count, message.data(), message.size(), &length) != 0 ||
            count != canned.size()) {
            state.SkipWithError("parse failed");
            break;
        }
        for (std::size_t i = 0; i < count; ++i) {
            dapi_fr_doc_command_output(document, i, request.data(), request.size(), &length);
            benchmark::DoNotOptimize(request.data());
            dapi_fr_doc_command_input(document, i, canned[i].data(), canned[i].size(),
                                      message.data(), message.size(), &length);
        }
        if (dapi_fr_doc_result(document, result.data(), result.size(), &length) != 0) {
            state.SkipWithError("no result");
            break;
        }
        benchmark::DoNotOptimize(result.data());
        dapi_fr_doc_close(document);
    }
    dapi_fr_deinit(context);
    state.counters["commands"] = static_cast<double>(canned.size());
}
BENCHMARK(CheckDocumentOpenToResult)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    const char* flags = std::getenv("VESTRA_LOG_FLAGS");
    benchmark::AddCustomContext("VESTRA_LOG_FLAGS", flags != nullptr ? flags : "unset (all on)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
