// The console's firmware rows against the simulated device and the test firmware service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/hex_text.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/firmware_service/firmware_service.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun_test {
namespace firmware_commands_test {

using Bytes = std::vector<std::uint8_t>;
using tarn_test::Fault;
using tarn_test::FirmwareService;

// The instant is 22:33:54 UTC, so a conversion to local time two or more hours east of UTC would
// print 15.11.2023 and break the date test.
constexpr std::uint32_t kVersion = 1700001234;  // 14.11.2023 as Unix seconds

// Key and IV each go to two places, the service's configuration and, as hex, the console's
// environment. Both ends must get the same bytes or the downloaded image cannot match.
const tarn_test::Block kKey{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                            0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
const tarn_test::Block kIv{0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78,
                           0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};

tarn_test::ServiceConfig serviceConfig(Fault fault = Fault::None) {
    tarn_test::ServiceConfig c;
    c.key = kKey;
    c.iv = kIv;
    c.version = kVersion;
    // The parts make 437 bytes, each filled with its own value, so a lost, repeated or swapped
    // part changes the joined image. The last one is shorter than the others.
    c.parts = {Bytes(200, 0xA1), Bytes(200, 0xB2), Bytes(37, 0xC3)};
    c.fault = fault;
    return c;
}

// Expected result of a full download: the parts joined in order. The fault setting does not alter
// the parts, so the default configuration serves for every bench.
Bytes image() {
    Bytes all;
    // The loop keeps the temporary configuration alive because parts is a direct member of it; a
    // getter returning a reference would leave the loop with a dangling one.
    for (const auto& p : serviceConfig().parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A device whose fiscal storage table (18) holds the serial number "0012345678".
struct FirmwareBench {
    // The fault is fixed when the bench is built, so a test that needs another fault needs another
    // bench. All members exist before the body fills in the table.
    explicit FirmwareBench(Fault fault = Fault::None) : service(serviceConfig(fault)) {
        device.updateState([](sim::DeviceState& s) {
            sim::DeviceState::SettingsTable fs{"Fiscal storage", 1, {{"Serial", 1, 20, 0, 0}}, {}};
            const std::string serial = "0012345678";
            fs.values[{1, 1}] = Bytes(serial.begin(), serial.end());
            s.tables[18] = fs;
        });
    }

    // Each call starts a new console process, so only the device, the service and files on disk
    // carry anything from one run to the next.
    ProcessResult run(const std::vector<std::string>& args) const {
        auto options = consoleOptions();
        options.env["VESTRA_FIRMWARE_HOST"] = "127.0.0.1";
        options.env["VESTRA_FIRMWARE_PORT"] = std::to_string(service.port());
        options.env["VESTRA_FIRMWARE_KEY"] = vestra::bytesToHex(kKey);
        options.env["VESTRA_FIRMWARE_IV"] = vestra::bytesToHex(kIv);
        // Through the environment: an option right after the path would stand where the
        // version goes.
        options.env["VESTRA_CT_URL"] = uri;
        options.env["VESTRA_CT_PASSWORD"] = "30";
        return runProcess(deskrunPath(), args, options);
    }

    // Declaration order matters: tcp is built on device and uri comes from tcp. Destruction runs
    // in reverse, so the front end is gone before its device.
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp{device, sim::Protocol::V1};
    std::string uri = tcp.uri("timeout=3000");
    FirmwareService service;
};

// A missing file reads as an empty vector, so absence has to be checked with exists().
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True for folders as well as files; a failing stat for whatever reason counts as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A fresh folder of its own, so that no stray temporary file can hide.
struct Folder {
    Folder() {
        // mkdtemp overwrites the six X characters in place, so the name must be a writable array
        // and not a string literal.
        char name[] = "/tmp/vestra-fw-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::system(("rm -rf " + path).c_str()); }
    // Counts hidden names too, since ls -A leaves out just "." and "..". A temporary file with a
    // leading dot therefore still raises the count. If the listing cannot be read, the result is
    // 0.
    std::size_t entries() const {
        std::size_t n = 0;
        const std::string list = "ls -A " + path + " | wc -l";
        if (FILE* p = ::popen(list.c_str(), "r")) {
            if (std::fscanf(p, "%zu", &n) != 1) n = 0;
            ::pclose(p);
        }
        return n;
    }
    std::string path;
};

TEST(FirmwareCommands, OfferedVersionAndDate) {
    FirmwareBench s;
    auto r = s.run({"remote-firmware-version"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(kVersion) + "\n");
    r = s.run({"remote-firmware-date"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "14.11.2023\n");
    const auto requests = s.service.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The ten stored digits arrive padded with zeros on the left to sixteen.
    EXPECT_EQ(requests[0].serial16, "0000000012345678");
    EXPECT_EQ(requests[0].tag, 8012);
}

TEST(FirmwareCommands, DownloadToAFileAndToStandardOutput) {
    FirmwareBench s;
    Folder folder;
    const std::string path = folder.path + "/fw.bin";
    auto r = s.run({"download-firmware", path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(readFile(path), image());
    EXPECT_EQ(folder.entries(), 1u);

    r = s.run({"download-firmware", "-", "4711"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Standard output must carry the image and nothing else; a progress or status message there
    // would break this comparison.
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), image());
    const auto requests = s.service.requests();
    // Three parts for each of two downloads. Index 3 is thus the first request of the second
    // download, and it shows that parts are numbered from 1 and that the optional argument is sent
    // as the version.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[3].version, 4711u);
    EXPECT_EQ(requests[3].part, 1u);
}

// A failed download leaves nothing behind, and an earlier file keeps its content.
TEST(FirmwareCommands, FailedDownloadLeavesNoPartialFile) {
    for (const Fault fault : {Fault::RepeatPart, Fault::PartOutOfOrder, Fault::BadPadding,
                              Fault::NeverLastPart, Fault::ErrorResult}) {
        FirmwareBench s(fault);
        Folder folder;
        const std::string fresh = folder.path + "/fresh.bin";
        const std::string earlier = folder.path + "/earlier.bin";
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the console starts.
        std::ofstream(earlier) << "old image";
        for (const auto& path : {fresh, earlier}) {
            const auto r = s.run({"download-firmware", path});
            EXPECT_NE(r.exitStatus, 0) << static_cast<int>(fault);
            EXPECT_NE(r.err, "");
        }
        EXPECT_FALSE(exists(fresh));
        EXPECT_EQ(readFile(earlier), (Bytes{'o', 'l', 'd', ' ', 'i', 'm', 'a', 'g', 'e'}));
        // The one entry is earlier.bin; a leftover temporary file would make it two.
        EXPECT_EQ(folder.entries(), 1u);
    }
}

TEST(FirmwareCommands, RefusalsBeforeAnyRequest) {
    FirmwareBench s;
    Folder folder;
    // The version goes through stoull, which stops at the "a" of "12a" and wraps "-1" to a huge
    // number, so both need a check of their own. 4294967296 is 2^32, one more than 32 bits hold,
    // while the twenty nines overflow even 64 bits and stoull itself throws.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"download-firmware", "/nonexistent/folder/fw.bin"},
         "cannot write firmware file: /nonexistent/folder/fw.bin\n"},
        {{"download-firmware", folder.path}, "cannot write firmware file: " + folder.path + "\n"},
        {{"download-firmware", "-", "12a"}, "bad version number\n"},
        {{"download-firmware", "-", "x"}, "invalid stoull argument\n"},
        {{"download-firmware", "-", "-1"}, "bad version number\n"},
        {{"download-firmware", "-", "4294967296"}, "version number out of range\n"},
        {{"download-firmware", "-", "99999999999999999999"}, "stoull argument out of range\n"},
    };
    for (const auto& c : cases) {
        const auto r = s.run(c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Not even a connection is opened, so both the target path and the version are checked before
    // the network is used.
    EXPECT_EQ(s.service.connections(), 0u);
    EXPECT_EQ(folder.entries(), 0u);
}

TEST(FirmwareCommands, ServiceErrorsEndNonZero) {
    FirmwareBench s(Fault::ErrorResult);
    const auto r = s.run({"remote-firmware-version"});
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    // A reply without an offer fails differently from an error result: status 1 and a message
    // about the tag, against 255 above.
    FirmwareBench noOffer(Fault::NoOffer);
    const auto missing = noOffer.run({"remote-firmware-date"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, "Unknown tag 8013\n");
}

}  // namespace firmware_commands_test
}  // namespace deskrun_test
