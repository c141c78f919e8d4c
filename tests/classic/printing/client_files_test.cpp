// Files a client names for LoadFont and LoadImage: anything but a regular file of a sane size is
// refused at once, naming the path, before a byte is read or sent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"

namespace vestra {
namespace client_files_test {

using test::PrintingBench;
using Method = int (classic_interface::*)();

// A path in /tmp that the object removes, whatever is there.
struct TempPath {
    TempPath() {
        char name[] = "/tmp/vestra-printing-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
        std::remove(path.c_str());
    }
    ~TempPath() { std::remove(path.c_str()); }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    std::string path;
};

// A sparse regular file of `size` bytes: large on paper, nothing on disk.
void makeSparse(const std::string& path, std::uint64_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(size)), 0);
    std::fclose(f);
}

TEST(ClientFiles, OnlyRegularFilesOfASaneSizeAreRead) {
    TempPath fifo;
    ASSERT_EQ(::mkfifo(fifo.path.c_str(), 0600), 0);
    TempPath directory;
    ASSERT_EQ(::mkdir(directory.path.c_str(), 0700), 0);
    TempPath largeFont;
    makeSparse(largeFont.path, 16'777'216);
    TempPath largePicture;
    makeSparse(largePicture.path, 64ULL * 1024 * 1024 + 1);

    struct Case {
        const char* name;
        Method method;
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"font FIFO", &classic_interface::LoadFont, fifo.path, "is not a regular file"},
        {"font device", &classic_interface::LoadFont, "/dev/zero", "is not a regular file"},
        {"font directory", &classic_interface::LoadFont, directory.path, "is not a regular file"},
        {"font too large", &classic_interface::LoadFont, largeFont.path, "16777215"},
        {"picture FIFO", &classic_interface::LoadImage, fifo.path, "is not a regular file"},
        {"picture device", &classic_interface::LoadImage, "/dev/zero", "is not a regular file"},
        {"picture directory", &classic_interface::LoadImage, directory.path,
         "is not a regular file"},
        {"picture too large", &classic_interface::LoadImage, largePicture.path, "67108864"},
    };
    PrintingBench bench;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        bench.ci.Set_FileName(c.path);
        bench.ci.Set_FirstLineNumber(1);
        EXPECT_EQ((bench.ci.*c.method)(), -9);
        const std::string description = bench.ci.Get_ResultCodeDescription();
        EXPECT_NE(description.find("FileName: " + c.path), std::string::npos) << description;
        EXPECT_NE(description.find(c.reason), std::string::npos) << description;
        EXPECT_TRUE(bench.sent().empty());
    }
}

// A path that cannot be opened at all reads as each method's own failure to read its file.
TEST(ClientFiles, APathThatCannotBeOpenedIsUnreadable) {
    TempPath missing;
    const struct {
        const char* name;
        Method method;
        int code;
        std::string description;
    } cases[] = {
        {"font", &classic_interface::LoadFont, -8, "unable o get file size"},
        {"picture", &classic_interface::LoadImage, 9,
         "Invalid bmp file: " + missing.path + ": cannot be read"},
    };
    PrintingBench bench;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        bench.ci.Set_FileName(missing.path);
        bench.ci.Set_FirstLineNumber(1);
        EXPECT_EQ((bench.ci.*c.method)(), c.code);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        EXPECT_TRUE(bench.sent().empty());
    }
}

}  // namespace client_files_test
}  // namespace vestra
