// The console's print, custom font and SD card update rows against the simulated device, and
// the two offline font file tools.
#include <gtest/gtest.h>
#include <mbedtls/sha256.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/hex_text.hpp"
#include "tests/deskrun_vestra/hostile_files.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/support/temp_file.hpp"
#include "tests/support/wqf_builder.hpp"

namespace deskrun_test {
namespace font_print_commands_test {

using Bytes = std::vector<std::uint8_t>;
using vestra::test::makeWqf;
using vestra::test::TempFile;

// These are the values requestsOf() compares with. A glyph request starts with the bytes FE 03 and
// is found under 0xFE03.
constexpr std::uint16_t kGlyphKey = 0xFE03;
constexpr std::uint16_t kUpdatePart = 0xFF4E;

// A simulated device behind a TCP front end. Tests run the console against uri, then look at the
// requests the device recorded and the state it ended in. The members depend on each other in the
// order they are declared.
struct Device {
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp{device, sim::Protocol::V1};
    std::string uri = tcp.uri("timeout=3000");

    // Returns copies of the matching requests in the order they were recorded, so index 0 is the
    // earliest and back() the latest.
    std::vector<sim::RecordedRequest> requestsOf(std::uint16_t key) const {
        std::vector<sim::RecordedRequest> found;
        for (const auto& r : device.requests()) {
            // A request with a subcode is matched by the key made from it, others by their plain
            // code, such as 0x2F for a printed line.
            if ((r.subcode ? sim::serviceKey(*r.subcode) : r.code) == key) found.push_back(r);
        }
        return found;
    }
};

// Runs the console without adding a device address, which is enough for the file tools. The input
// text becomes the process's standard input.
ProcessResult run(const std::vector<std::string>& args, const std::string& input = "") {
    auto options = consoleOptions();
    options.input = input;
    return runProcess(deskrunPath(), args, options);
}

// Takes the arguments by value because it appends the address and password after them; the
// caller's list, often a shared test case, stays as it was.
ProcessResult runOn(const Device& d, std::vector<std::string> args, const std::string& input = "") {
    for (const char* option : {"-a", d.uri.c_str(), "-p", "30"}) args.emplace_back(option);
    return run(args, input);
}

std::string sha256Hex(const Bytes& bytes) {
    std::array<std::uint8_t, 32> digest{};
    // The final 0 selects SHA-256; 1 would select SHA-224.
    mbedtls_sha256_ret(bytes.data(), bytes.size(), digest.data(), 0);
    return vestra::bytesToHex(digest, true);
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The input has three lines, and the final newline does not start a fourth. The empty line is
// still sent, as a lone newline, so the paper keeps its gap. The numbers appear in the event in
// reverse: "3.1" gives "font 1 3". Without an argument the result is "font 2 1", and the 9 in
// "4.0.9" leaves no trace.
TEST(PrintCommand, SendsOneLineCommandPerInputLine) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> events;
    } cases[] = {
        {{"print"}, {"font 2 1 first", "font 2 1 \n", "font 2 1 last"}},
        {{"print", "3.1"}, {"font 1 3 first", "font 1 3 \n", "font 1 3 last"}},
        {{"print", "4.0.9"}, {"font 0 4 first", "font 0 4 \n", "font 0 4 last"}},
    };
    for (const auto& c : cases) {
        Device d;
        const auto r = runOn(d, c.args, "first\n\nlast\n");
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(d.device.state().printerEvents, c.events) << c.args.size();
        EXPECT_EQ(d.requestsOf(0x2F).size(), 3u);
    }
}

TEST(PrintCommand, BadSpecOrRefusedLineEndsWithAFailure) {
    Device d;
    // A font number beyond the device's one byte is refused, not wrapped; a fourth number is no
    // address at all; nothing is sent.
    const struct {
        const char* spec;
        const char* err;
    } cases[] = {
        {"256", "font number out of range\n"},
        {"1.x", "invalid stoul argument\n"},
        {"abc", "invalid stoul argument\n"},
        {"4.5.6.7", "bad read table format\n"},
    };
    for (const auto& c : cases) {
        const auto r = runOn(d, {"print", c.spec}, "line\n");
        EXPECT_EQ(r.exitStatus, 1) << c.spec;
        EXPECT_EQ(r.err, c.err) << c.spec;
    }
    // The device is shared by all the cases above, so one check covers them all. It has to come
    // before the refused print below, which does send a request.
    EXPECT_TRUE(d.requestsOf(0x2F).empty());
    d.device.overrideAnswer(0x2F, sim::Answer{0x33, {}});
    const auto r = runOn(d, {"print"}, "one\ntwo\n");
    // The device answers 0x33 but the console exits with 1, unlike the font upload, which passes
    // the result on. The second line is not sent after the first is refused.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(d.requestsOf(0x2F).size(), 1u);
}

TEST(FontCommands, UploadSendsEveryGlyphInFileOrder) {
    // The codes are stored in descending order, so an upload that sorted them first would fail the
    // checks on glyphs[0] and glyphs[1].
    const TempFile font(makeWqf(12, 2, {{0x42, 0xAA}, {0x41, 0x55}}));
    for (const char* command : {"cf-write", "put-font"}) {
        Device d;
        const auto r = runOn(d, {command, font.path});
        EXPECT_EQ(r.exitStatus, 0) << command << r.err;
        const auto glyphs = d.requestsOf(kGlyphKey);
        ASSERT_EQ(glyphs.size(), 2u) << command;
        // After the command bytes and the code come 12 and 2, low byte first, then the glyph data.
        // A width of 12 bits rounds up to two bytes, times 2 rows, which makes four bytes.
        EXPECT_EQ(glyphs[0].raw, (Bytes{0xFE, 0x03, 0x42, 12, 0, 2, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
        EXPECT_EQ(glyphs[1].raw, (Bytes{0xFE, 0x03, 0x41, 12, 0, 2, 0, 0x55, 0x55, 0x55, 0x55}));
    }
}

TEST(FontCommands, BadFontSendsNothing) {
    Bytes longer = makeWqf(12, 2, {{0x41, 0}});
    // One byte too many is enough to make an otherwise valid font bad.
    longer.push_back(0);
    const TempFile damaged(longer);
    const TempFile notFont(Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0});
    const TempFile empty;
    // An empty file and a missing one end with the same message, which carries no path, while a
    // file with wrong content is named.
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {damaged.path, "bad wqf file: " + damaged.path + "\n"},
        {notFont.path, "bad wqf file: " + notFont.path + "\n"},
        {empty.path, "unable o get file size\n"},
        {"/nonexistent/font.wqf", "unable o get file size\n"},
    };
    for (const auto& c : cases) {
        Device d;
        const auto r = runOn(d, {"cf-write", c.path});
        EXPECT_EQ(r.exitStatus, 1) << c.path;
        EXPECT_EQ(r.err, c.err);
        // The whole file must be checked before the first glyph goes out, or the device would be
        // left with part of a font.
        EXPECT_TRUE(d.requestsOf(kGlyphKey).empty());
    }
}

TEST(FontCommands, RefusedGlyphStopsTheUploadWithItsResult) {
    const TempFile font(makeWqf(8, 1, {{1, 0}, {2, 0}, {3, 0}}));
    Device d;
    d.device.overrideAnswer(kGlyphKey, sim::Answer{0x33, {}});
    const auto r = runOn(d, {"cf-write", font.path});
    // The device's result becomes the exit status, here 51. One recorded request out of three
    // glyphs shows that the upload stopped at once.
    EXPECT_EQ(r.exitStatus, 0x33);
    EXPECT_EQ(d.requestsOf(kGlyphKey).size(), 1u);
}

// The device's digest and the file's digest are printed in one form, so they can be compared.
TEST(FontCommands, DigestsOfDeviceFontAndFileAndReset) {
    const Bytes file = makeWqf(8, 2, {{0x42, 7}, {0x41, 9}});
    const TempFile font(file);
    Device d;
    ASSERT_EQ(runOn(d, {"cf-write", font.path}).exitStatus, 0);

    Bytes records;
    // Rebuilds the bytes the device is expected to hash: each code followed by its glyph data, in
    // the order the device's state holds them.
    for (const auto& [code, glyph] : d.device.state().customGlyphs) {
        records.push_back(code);
        records.insert(records.end(), glyph.begin(), glyph.end());
    }
    auto r = runOn(d, {"cf-sha256sum-kkt"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, sha256Hex(records) + "\n");
    EXPECT_EQ(d.requestsOf(0xFE09).back().raw, (Bytes{0xFE, 0x09, 0, 0, 0, 0}));

    r = run({"cf-sha256sum-wqf", font.path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The file stores 0x42 before 0x41, but the digest is that of the sorted font, so two files
    // that differ just in this order get the same sum.
    EXPECT_EQ(r.out, sha256Hex(makeWqf(8, 2, {{0x41, 9}, {0x42, 7}})) + "\n");
    // 64 hex digits and the newline.
    EXPECT_EQ(r.out.size(), 65u);

    r = runOn(d, {"cf-reset"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(d.device.state().customFontResets, 1u);
    EXPECT_EQ(d.requestsOf(0xFE0A).back().raw, (Bytes{0xFE, 0x0A, 0, 0, 0, 0}));
}

// The code 0x42 occurs twice, with data 1 and 3. Both glyphs must survive and keep their relative
// order, so the sort has to be stable and must not merge duplicates.
TEST(FontFileTools, SortWritesTheSortedFontUnchanged) {
    const TempFile font(makeWqf(9, 1, {{0x42, 1}, {0x30, 2}, {0x42, 3}}));
    const auto r = run({"cf-sort-wqf", font.path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, text(makeWqf(9, 1, {{0x30, 2}, {0x42, 1}, {0x42, 3}})));
}

// A damaged font has no digest and no sorted form: a digest of nothing would look real.
TEST(FontFileTools, DamagedFontEndsWithAFailure) {
    Bytes cut = makeWqf(8, 1, {{1, 0}, {2, 0}});
    cut.pop_back();
    const TempFile damaged(cut);
    const TempFile notFont(Bytes(20, 'x'));
    // Pointers, because a braced list of TempFile values would need copies of them.
    for (const auto* file : {&damaged, &notFont}) {
        auto r = run({"cf-sha256sum-wqf", file->path});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "bad wqf file: " + file->path + "\n");
        r = run({"cf-sort-wqf", file->path});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        // The sort tool's message has no path, unlike the digest tool's above.
        EXPECT_EQ(r.err, "bad wqf file\n");
    }
}

// The term i * 7 repeats every 256 bytes, which is every two parts of 128, so i / 256 is added to
// tell later parts apart: byte 0 is 0 and byte 256 is 1. The first 256 parts all begin with
// different values, so a swap among them shows.
Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

TEST(SdUpdateCommand, WritesEveryPartWithItsTypeAndProgress) {
    // The file size alone decides the type. At 128 bytes a part, the sizes give 224, 256 and 3840
    // parts.
    const struct {
        std::size_t size;
        std::uint8_t type;
    } cases[] = {{28672, 0}, {32768, 2}, {491520, 1}};
    for (const auto& c : cases) {
        const Bytes data = patterned(c.size);
        const TempFile file(data);
        Device d;
        const auto r = runOn(d, {"put-sd-update", file.path});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::size_t parts = c.size / 128;
        const auto written = d.device.state().fs.updateParts;
        ASSERT_EQ(written.count(c.type), 1u) << c.size;
        ASSERT_EQ(written.at(c.type).size(), parts);
        Bytes joined;
        for (const auto& [number, block] : written.at(c.type)) {
            joined.insert(joined.end(), block.begin(), block.end());
        }
        EXPECT_EQ(joined, data);
        const std::string total = std::to_string(parts);
        // rfind with position 0 tests for a prefix without searching the rest of the output.
        EXPECT_EQ(r.out.rfind("\rwriting part     1 of " + total, 0), 0u);
        // The part number is right-aligned and the total left-aligned, both five wide. For 224
        // parts the line ends as "  224 of 224  " and a newline.
        const std::string last = "\rwriting part " + std::string(5 - total.size(), ' ') + total +
                                 " of " + total + std::string(5 - total.size(), ' ') + "\n";
        EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
        // One carriage return for each part means the progress is rewritten once per part.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\r'), static_cast<long>(parts));
    }
}

TEST(SdUpdateCommand, UnknownSizeIsRefusedUnsent) {
    // One byte too many, a single whole part, and a size with no special form: being a multiple of
    // 128 is not enough.
    for (const std::size_t size : {std::size_t{491521}, std::size_t{128}, std::size_t{70000}}) {
        const TempFile file(patterned(size));
        Device d;
        const auto r = runOn(d, {"put-sd-update", file.path});
        EXPECT_EQ(r.exitStatus, 1) << size;
        EXPECT_NE(r.err.find("unknown file type: must be 491520, 28672 or 32768"),
                  std::string::npos);
        EXPECT_TRUE(d.requestsOf(kUpdatePart).empty()) << size;
    }
}

TEST(SdUpdateCommand, RefusedPartEndsTheLineAndAnswersItsResult) {
    const TempFile file(patterned(28672));
    Device d;
    d.device.overrideAnswer(kUpdatePart, sim::Answer{0x33, {}});
    const auto r = runOn(d, {"put-sd-update", file.path});
    EXPECT_EQ(r.exitStatus, 0x33);
    // The progress text is printed before the answer arrives, so the refused part is still shown,
    // and the newline keeps a later message off that line.
    EXPECT_EQ(r.out, "\rwriting part     1 of 224  \n");
}

// A FIFO, a device, a folder or an oversized file is refused at once, naming the path: nothing
// blocks, nothing grows, nothing reaches the device.
TEST(FileRows, OnlyBoundedRegularFilesAreRead) {
    const HostileFiles files;
    Device d;
    for (const auto& row : file_rows()) {
        for (const auto& c : files.font_cases()) {
            const auto r = runOn(d, {row, c.path});
            EXPECT_EQ(r.exitStatus, 1) << row << " " << c.path;
            // Opening a FIFO that has no writer would block, and the runner would then report a
            // timeout.
            EXPECT_FALSE(r.timedOut) << row << " " << c.path;
            EXPECT_EQ(r.err, refusal_of(row, c, files) + "\n") << row;
            EXPECT_EQ(r.out, "") << row << " " << c.path;
        }
    }
    // The same device serves every row and file, so these two checks cover the whole loop.
    EXPECT_TRUE(d.requestsOf(kGlyphKey).empty());
    EXPECT_TRUE(d.requestsOf(kUpdatePart).empty());
}

}  // namespace font_print_commands_test
}  // namespace deskrun_test
