// Fiscal documents turned from TLV bytes into JSON text: one typical receipt, and an archive of
// 1,000 documents read from memory. Bytes per second count the TLV bytes consumed.

#include <benchmark/benchmark.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/serialize.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "device/tlv/tlv_text.hpp"

namespace {

using namespace vestra::tlv;
using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, const AbstractTLV& tlv) { appendBytes(tlv, out); }

// A receipt of `items` item lines with names, prices, quantities, sums and VAT, and its totals.
Bytes receipt(std::uint32_t number, int items) {
    Bytes out;
    append(out, UintTLV<std::uint32_t>(1040, number));
    append(out, UnixTimeTLV(1012, 1700000000 + number));
    append(out, UintTLV<std::uint32_t>(1042, number % 200));
    append(out, UintTLV<std::uint32_t>(1038, 17));
    append(out, *StringTLV::fromUtf8(1021, "Иванова Мария Петровна"));
    append(out, UintTLV<std::uint8_t>(1054, 1));
    append(out, UintTLV<std::uint8_t>(1055, 1));
    std::uint64_t total = 0;
    for (int i = 0; i < items; ++i) {
        Stlv item(1059);
        item.add(StringTLV::fromUtf8(1030, "Молоко пастеризованное 3,2% 930 мл, бутылка"));
        item.add(std::make_unique<VlnTlv>(1079, 8990 + i));
        item.add(std::make_unique<FvlnTLV>(1023, std::string_view("1.5")));
        item.add(std::make_unique<VlnTlv>(1043, 13485 + i));
        item.add(std::make_unique<UintTLV<std::uint8_t>>(1199, 2));
        item.add(std::make_unique<VlnTlv>(1200, 1226));
        item.add(std::make_unique<UintTLV<std::uint8_t>>(1212, 1));
        item.add(std::make_unique<UintTLV<std::uint8_t>>(1214, 4));
        append(out, item);
        total += 13485 + i;
    }
    append(out, VlnTlv(1020, total));
    append(out, VlnTlv(1031, 0));
    append(out, VlnTlv(1081, total));
    append(out, VlnTlv(1103, total / 11));
    append(out, *StringTLV::fromUtf8(1008, "buyer@example.ru"));
    append(out, *StringTLV::fromUtf8(1187, "Магазин № 7, г. Москва, ул. Тверская, д. 1"));
    append(out, ByteArrayTLV(1077, {0x31, 0x04, 0x12, 0x34, 0x56, 0x78}));
    return out;
}

// One document as JSON text, written straight as the console prints it; with `tree`, through
// the JSON tree (made in a monotonic resource) and its serialiser.
void appendDocumentJson(const std::uint8_t* data, std::size_t size, std::uint16_t type,
                        std::string& out, bool tree = false) {
    const Stlv root(type, parseTlv(data, size, 1, getTagInfo));
    if (tree) {
        boost::json::monotonic_resource resource;
        out += boost::json::serialize(tlvToJson(root, &resource));
    } else {
        appendJsonText(root, out);
    }
}

void appendLe(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The archive layout: "CRPT", count, offsets, then type, length and bytes per document.
Bytes archive(int documents) {
    std::vector<Bytes> docs;
    for (int i = 0; i < documents; ++i) docs.push_back(receipt(i + 2, 1 + i % 8));
    Bytes out{'C', 'R', 'P', 'T'};
    appendLe(out, docs.size(), 4);
    std::uint32_t offset = 0;
    for (const Bytes& d : docs) {
        appendLe(out, offset, 4);
        offset += static_cast<std::uint32_t>(d.size()) + 4;
    }
    for (const Bytes& d : docs) {
        appendLe(out, 3, 2);
        appendLe(out, d.size(), 2);
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

std::uint32_t le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

void BM_ReceiptToJson(benchmark::State& state) {
    const Bytes bytes = receipt(15, static_cast<int>(state.range(0)));
    std::size_t out = 0;
    for (auto _ : state) {
        std::string json;
        json.reserve(bytes.size() * 8);
        appendDocumentJson(bytes.data(), bytes.size(), 3, json, state.range(1) != 0);
        out += json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["tlv_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReceiptToJson)->ArgsProduct({{1, 5, 20}, {0, 1}})->ArgNames({"items", "tree"});

void BM_ArchiveToJson(benchmark::State& state) {
    const Bytes file = archive(1000);
    for (auto _ : state) {
        const std::uint32_t count = le(file, 4, 4);
        const std::size_t records = 8 + 4 * std::size_t{count};
        // One JSON array of the documents, written document by document.
        std::string json = "[";
        json.reserve(file.size() * 8);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = records + le(file, 8 + 4 * i, 4);
            const auto type = static_cast<std::uint16_t>(le(file, at, 2));
            const std::size_t length = le(file, at + 2, 2);
            if (i > 0) json += ',';
            appendDocumentJson(file.data() + at + 4, length, type, json);
        }
        json += ']';
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ArchiveToJson)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Formatters and lookups log nothing on their normal paths; keep the log out of the way.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
