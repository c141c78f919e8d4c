/*
 * Checks the port listing against a throwaway folder tree shaped like the Linux sysfs tty class,
 * then once against the real machine. The fixture builds the tree and removes it; tests add
 * entries and pass the class folder to listSerialPorts.
 */
#include "linkwork/serial_port_list.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SerialPortListFakeSys : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vestra-tty-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "devices" / "platform" / "serial8250");
        fs::create_directories(root_ / "devices" / "usb1");
        fs::create_directories(root_ / "class" / "tty");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path ttyDir() const { return root_ / "class" / "tty"; }

    // A null deviceTarget leaves out the device link, which is what marks an entry as not being a
    // port. The target is not checked, so a dangling link can be made.
    void addTty(const std::string& name, const char* deviceTarget) {
        const fs::path entry = ttyDir() / name;
        fs::create_directories(entry);
        std::ofstream(entry / "dev") << "4:64\n";
        if (deviceTarget != nullptr)
            fs::create_directory_symlink(root_ / deviceTarget, entry / "device");
    }

    fs::path root_;
};

// Entries are added out of order. The expected order is by plain string comparison, so ttyACM2
// precedes ttyS0.
TEST_F(SerialPortListFakeSys, ListsOnlyTtysWithADeviceSorted) {
    addTty("ttyUSB0", "devices/usb1");
    addTty("ttyS1", "devices/platform/serial8250");
    addTty("tty0", nullptr);
    addTty("ttyS0", "devices/platform/serial8250");
    addTty("console", nullptr);
    addTty("ptmx", nullptr);
    addTty("ttyACM2", "devices/usb1");
    // A link whose target went away with its device is still a port entry.
    addTty("ttyUSB1", "devices/gone");

    const std::vector<std::string> expected = {"/dev/ttyACM2", "/dev/ttyS0", "/dev/ttyS1",
                                               "/dev/ttyUSB0", "/dev/ttyUSB1"};
    EXPECT_EQ(linkwork::listSerialPorts(ttyDir()), expected);
}

TEST_F(SerialPortListFakeSys, EmptyOrMissingFolderGivesNoPorts) {
    EXPECT_TRUE(linkwork::listSerialPorts(ttyDir()).empty());
    addTty("tty1", nullptr);
    EXPECT_TRUE(linkwork::listSerialPorts(ttyDir()).empty());
    EXPECT_TRUE(linkwork::listSerialPorts(root_ / "no-such-folder").empty());
}

// The ports of the machine are unknown, so only order and prefix are checked; an empty list
// passes.
TEST(SerialPortList, MachineListIsSortedDevicePaths) {
    const auto ports = linkwork::listSerialPorts();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    for (const auto& port : ports) EXPECT_EQ(port.rfind("/dev/", 0), 0u) << port;
}

}  // namespace
