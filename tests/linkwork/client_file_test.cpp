// Files a client names by path: read only when they are regular files of a sane size, never
// waited on, never taken as a controlling terminal; written beside the target and renamed over
// it only when complete, so that a failure leaves the target as it was and no new file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "linkwork/client_file_reader.hpp"
#include "linkwork/client_file_writer.hpp"

namespace linkwork {
namespace {

using Reason = ClientFileError::Reason;

// A fresh folder, removed with everything in it.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/client-file-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            all.push_back(entry.path().filename().string());
        }
        return all;
    }

    std::string path;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

// The ClientFileError that `step` throws; a test failure when it throws none.
ClientFileError errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ClientFileError& error) {
        return error;
    }
    ADD_FAILURE() << "no ClientFileError";
    return ClientFileError(Reason::cannotOpen, "", 0);
}

// Runs `body` in a child process and answers its exit status (-1 when it did not exit).
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ClientFileReader, ReadsARegularFileAsItWasChecked) {
    Folder folder;
    const std::string path = folder.file("font.wqf");
    writeText(path, "0123456789");
    ClientFileReader file(path, 10);
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(file.path(), path);
    EXPECT_GE(file.descriptor(), 0);
    // The name may go: what is read is the file that was opened.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(file.read(4), (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
    EXPECT_EQ(file.read(100).size(), 6u);
    EXPECT_TRUE(file.read(1).empty());
}

TEST(ClientFileReader, AnythingButARegularFileOfItsSizeIsRefusedAtOnce) {
    Folder folder;
    // Nobody opens the FIFO's other end: an open that waited for a writer would hang here.
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: large on paper, nothing on disk.
    const std::string large = folder.file("large");
    writeText(large, "");
    ASSERT_EQ(::truncate(large.c_str(), 1001), 0);
    const struct {
        std::string path;
        Reason reason;
        std::string text;
    } cases[] = {
        {fifo, Reason::notRegular, fifo + ": not a regular file"},
        {"/dev/zero", Reason::notRegular, "/dev/zero: not a regular file"},
        {folder.path, Reason::notRegular, folder.path + ": not a regular file"},
        {large, Reason::tooLarge, large + ": file too large: 1001 bytes, at most 1000"},
        {folder.file("missing"), Reason::cannotOpen,
         folder.file("missing") + ": cannot open: No such file or directory"},
        {"", Reason::cannotOpen, ": cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ClientFileError error = errorOf([&] { ClientFileReader(c.path, 1000); });
        EXPECT_EQ(error.reason(), c.reason);
        EXPECT_EQ(error.what(), c.text);
    }
    const ClientFileError large_error = errorOf([&] { ClientFileReader(large, 1000); });
    EXPECT_EQ(large_error.size(), 1001u);
    EXPECT_EQ(large_error.limit(), 1000u);
    EXPECT_EQ(large_error.cause(), "file too large: 1001 bytes, at most 1000");
}

// A daemon (a session leader without a terminal) that opened a terminal without O_NOCTTY would
// take it as its controlling terminal and end with the terminal's hang-up.
TEST(ClientFileReader, ATerminalNeverBecomesTheControllingTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const int status = inChild([&] {
        if (::setsid() < 0) return 2;
        try {
            ClientFileReader(terminal, 1000);
            return 3;
        } catch (const ClientFileError& error) {
            if (error.reason() != Reason::notRegular) return 4;
        }
        // /dev/tty opens only for a process with a controlling terminal.
        return ::open("/dev/tty", O_RDONLY | O_NOCTTY) >= 0 ? 1 : 0;
    });
    ::close(master);
    EXPECT_EQ(status, 0);
}

TEST(ClientFileWriter, ANewFileIsPrivateFromItsCreation) {
    Folder folder;
    const std::string path = folder.file("tables.txt");
    const mode_t mask = ::umask(0);
    {
        ClientFileWriter file(path);
        file.write(std::string_view("line 1\n"));
        file.stream() << "line " << 2 << '\n';
        // Until the commit the target does not exist; only the new file beside it does.
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(folder.names().size(), 1u);
        const std::string temporary = folder.file(folder.names()[0]);
        EXPECT_EQ(temporary.rfind(path + ".", 0), 0u) << temporary;
        EXPECT_EQ(modeOf(temporary), 0600u);
        file.commit();
    }
    ::umask(mask);
    EXPECT_EQ(readText(path), "line 1\nline 2\n");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"tables.txt"});
}

TEST(ClientFileWriter, ACommitReplacesTheTargetAndADropLeavesItAsItWas) {
    Folder folder;
    const std::string path = folder.file("archive.bin");
    writeText(path, "earlier");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        ClientFileWriter file(path);
        const std::vector<std::uint8_t> bytes(200'000, 'x');
        file.write(bytes);
        // Dropped without a commit: a writer that failed on its way.
    }
    EXPECT_EQ(readText(path), "earlier");
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"archive.bin"});

    ClientFileWriter file(path);
    file.write(std::string_view("later"));
    file.commit();
    EXPECT_EQ(readText(path), "later");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"archive.bin"});
    // Committed once: the writer takes nothing more.
    EXPECT_EQ(errorOf([&] { file.write(std::string_view("more")); }).reason(), Reason::cannotWrite);
    EXPECT_EQ(readText(path), "later");
}

TEST(ClientFileWriter, TargetsThatCannotBeReplacedAreRefusedBeforeAnythingIsMade) {
    Folder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        Reason reason;
        std::string text;
    } cases[] = {
        // A writer that opened the FIFO would wait for a reader that never comes.
        {fifo, Reason::notRegular, fifo + ": not a regular file"},
        {"/dev/null", Reason::notRegular, "/dev/null: not a regular file"},
        {folder.path, Reason::cannotCreate, folder.path + ": cannot create: Is a directory"},
        {folder.file("none/t.txt"), Reason::cannotCreate,
         folder.file("none/t.txt") + ": cannot create: No such file or directory"},
        {"", Reason::cannotCreate, ": cannot create: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ClientFileError error = errorOf([&] { ClientFileWriter file(c.path); });
        EXPECT_EQ(error.reason(), c.reason);
        EXPECT_EQ(error.what(), c.text);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fifo"});
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A write the system refuses (here the file size limit, which binds root too) ends the writer:
// the target keeps its contents and the new file is gone.
TEST(ClientFileWriter, AFailedWriteLeavesTheTargetAndNoNewFile) {
    Folder folder;
    const std::string path = folder.file("tables.txt");
    writeText(path, "earlier");
    const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100'000, 100'000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        try {
            ClientFileWriter file(path);
            const std::vector<std::uint8_t> bytes(300'000, 'x');
            file.write(bytes);
            file.commit();
            return 3;
        } catch (const ClientFileError& error) {
            return error.reason() == Reason::cannotWrite && error.error() == EFBIG ? 0 : 4;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readText(path), "earlier");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"tables.txt"});
}

// The rename over the target fails when a folder took the target's name meanwhile.
TEST(ClientFileWriter, AFailedRenameRemovesTheNewFile) {
    Folder folder;
    const std::string path = folder.file("fw.bin");
    ClientFileWriter file(path);
    file.write(std::string_view("image"));
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    const ClientFileError error = errorOf([&] { file.commit(); });
    EXPECT_EQ(error.reason(), Reason::cannotWrite);
    EXPECT_EQ(error.error(), EISDIR);
    EXPECT_EQ(error.what(), path + ": cannot write: Is a directory");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fw.bin"});
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace linkwork
