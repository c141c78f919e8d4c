/*
 * Tests the logging set-up from number parsing and logger names up to files on disk. The settings
 * come from environment variables that a process reads once, so each such case starts this same
 * test program again as a child with its own environment and working folder. The child writes
 * through the shared log and prints one RESULT line; the parent then checks the exit status, that
 * line and the files left behind. The last group skips the environment and builds a file sink
 * directly, to check when buffered lines reach the disk and that rotation keeps them in order.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "linkwork/driver_log_flags.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/log_config.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/log_sink.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/number_text.hpp"

namespace fs = std::filesystem;

namespace {

TEST(NumberText, UnsignedDecimal) {
    struct Case {
        const char* text;
        // The largest value still accepted: 4294967295 passes with a limit of UINT32_MAX,
        // 4294967296 does not.
        std::uint64_t max;
        std::optional<std::uint64_t> expected;
    };
    // Leading blanks and one plus sign are skipped, and reading stops at the first character that
    // is not a digit, so "12abc" gives 12. No digit at all gives no value, and neither does a
    // minus sign, even in "-0". The limit applies to the value, not to the number of digits: the
    // long run of zeros ending in 7 is still 7.
    const std::vector<Case> cases = {
        {"0", UINT64_MAX, 0},
        {"12abc", UINT64_MAX, 12},
        {"  \t+42", UINT64_MAX, 42},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"4294967295", UINT32_MAX, UINT32_MAX},
        {"4294967296", UINT32_MAX, std::nullopt},
        {"00000000000000000000000007", UINT32_MAX, 7},
        {"-1", UINT64_MAX, std::nullopt},
        {"-0", UINT64_MAX, std::nullopt},
        {"abc", UINT64_MAX, std::nullopt},
        {"", UINT64_MAX, std::nullopt},
        {" ", UINT64_MAX, std::nullopt},
        {"+", UINT64_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linkwork::parseUnsignedDecimal(c.text, c.max), c.expected)
            << '"' << c.text << '"';
    }
}

TEST(LoggerNames, FittedAndPadded) {
    // Names are cut to 32 columns: 40 letters become the first 31 plus the byte 0x85 that marks
    // the cut. A name of exactly 32 stays whole.
    const std::string forty(40, 'n');
    const std::string fitted = linkwork::fitLoggerName(forty);
    EXPECT_EQ(fitted, std::string(31, 'n') + '\x85');
    EXPECT_EQ(linkwork::fitLoggerName(std::string(32, 'x')), std::string(32, 'x'));
    EXPECT_EQ(linkwork::fitLoggerName("tenletters"), "tenletters");

    // fitLoggerName() only cuts; the padding is added by getLogger(): 10 letters + 22 blanks = 32.
    EXPECT_EQ(linkwork::getLogger("tenletters")->name(), "tenletters" + std::string(22, ' '));
    EXPECT_EQ(linkwork::getLogger(forty)->name(), fitted);

    // Never registered: two calls give two loggers with their own levels, both at info.
    const auto a = linkwork::getLogger("same");
    const auto b = linkwork::getLogger("same");
    EXPECT_NE(a, b);
    EXPECT_EQ(b->level(), spdlog::level::info);
    a->set_level(spdlog::level::off);
    EXPECT_EQ(b->level(), spdlog::level::info);
}

TEST(LoggerNames, ObjectNamesUseTheAddressInLowerCaseHex) {
    // An invented address that is only printed, never followed.
    const void* p = reinterpret_cast<const void*>(std::uintptr_t{0x7f00ab12});
    EXPECT_EQ(linkwork::objectLoggerName("TcpSocketIO", p), "TcpSocketIO_0x7f00ab12");
}

// ---- The environment is read once per process, so each case runs in a child process. ----

// The child: reports what it read and writes through the shared output.
TEST(DISABLED_LogChild, Run) {
    const std::uint64_t flags = linkwork::getLogFlags();
    // The flags were already read above, so the change to 7 comes too late. Both libraries must
    // keep the value they started with.
    if (std::getenv("VESTRA_LOG_CHILD_CHANGE")) {
        ::setenv("VESTRA_LOG_FLAGS", "7", 1);
        EXPECT_EQ(linkwork::getLogFlags(), flags);
        EXPECT_EQ(vestra::getLogFlags(), vestra::g_logFlags);
    }
    const linkwork::LogConfig config = linkwork::getLogConfig();
    auto logger = linkwork::getLogger("child");
    logger->info("child line");
    int extra = 0;
    // Filler lines push the log past a small part size, so that the rotation case really rotates.
    if (const char* lines = std::getenv("VESTRA_LOG_CHILD_LINES")) extra = std::atoi(lines);
    for (int i = 0; i < extra; ++i) logger->info("filler line {:04}", i);
    // Called for its log line alone: the table expects that line with flags 16 and expects it to
    // be absent with flags 0 and 1.
    linkwork::IoLayer::createFromURI("stub://x");
    logger->flush();
    // The parent searches for this text literally, so the format and the `result` strings of the
    // table have to change together. The angle brackets make an empty path visible.
    std::printf(
        "RESULT flags=%llu vflags=%llu trace=%d merged=%d console=%d null=%d count=%lld "
        "size=%lld path=<%s>\n",
        static_cast<unsigned long long>(flags), static_cast<unsigned long long>(vestra::g_logFlags),
        linkwork::ioTraceEnabled(), linkwork::ioTraceMerged(), config.debugConsole,
        config.nullOutput, static_cast<long long>(config.fileCount),
        static_cast<long long>(config.partSize), config.path.c_str());
    std::fflush(stdout);
}

struct ChildRun {
    // -1 does not read as a normal exit, so a failed fork is caught by the WIFEXITED check of the
    // caller.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, so callers cannot tell a missing file from
// an empty one.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    // Moves on by one character per hit, so overlapping matches would be counted too.
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// A line "[YYYY-MM-DD hh:mm:ss.mmm] [<thread id>] " followed by `rest`.
bool hasLine(const std::string& text, const std::string& rest) {
    // D stands for a digit; the other characters must match as they are.
    const std::string stamp = "[DDDD-DD-DD DD:DD:DD.DDD] [";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < stamp.size()) continue;
        bool ok = true;
        for (std::size_t i = 0; i < stamp.size() && ok; ++i) {
            // The cast is needed because isdigit() is undefined for negative values, which a plain
            // char holding a non-ASCII byte can have.
            ok = stamp[i] == 'D' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                 : line[i] == stamp[i];
        }
        std::size_t i = stamp.size();
        while (ok && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        // At least one digit of thread id is required, and `rest` must reach the end of the line:
        // text after it is a mismatch.
        if (ok && i > stamp.size() && line.compare(i, std::string::npos, "] " + rest) == 0) {
            return true;
        }
    }
    return false;
}

// Starts this program again in `dir` with only the child test selected, waits for it, and returns
// its status and both outputs. The strings, paths and pointer arrays are built before the fork, so
// between fork and exec the child makes only system calls, which is what a process with several
// threads is allowed there.
ChildRun runChild(const fs::path& dir, const std::vector<std::string>& env) {
    // This is the child's whole environment; nothing is inherited, so logging variables set for
    // the parent cannot change a case. VESTRA_LOG_CHILD keeps the child from pinning its log to
    // /dev/null.
    std::vector<std::string> envText = {"TZ=Europe/Moscow", "VESTRA_LANG=en", "VESTRA_LOG_CHILD=1",
                                        "ASAN_OPTIONS=detect_leaks=0"};
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // The pointers lead into envText, so it must not grow or change after this loop. The list ends
    // with a null pointer, as execve() requires.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=DISABLED_LogChild.Run";
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};
    const std::string outPath = dir / ".out";
    const std::string errPath = dir / ".err";

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit codes 120 and 121 tell a failed preparation from a failed exec. _exit() leaves
        // without running the exit handlers or flushing the output buffers copied from the parent.
        if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::alarm(60);  // a child that hangs is killed, never waited for forever
        ::execve(self.c_str(), argv, envp.data());
        ::_exit(121);
    }
    ChildRun run;
    if (pid < 0) return run;
    ::waitpid(pid, &run.status, 0);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    // The captured outputs are removed, so the folder keeps only what the child's logging created.
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

// One child run and what it must leave behind. The `has` and `lacks` texts are looked up in
// logFile, or in the child's error output when that is empty.
struct LogEnvCase {
    const char* name;
    std::vector<std::string> env;
    std::string result;                // expected RESULT line after "RESULT "
    std::vector<std::string> files;    // files that must exist afterwards, mode 0600
    std::vector<std::string> noFiles;  // paths that must not exist
    std::string logFile;               // the file whose text is checked ("" for stderr)
    std::vector<std::string> has;      // texts in the checked output
    std::vector<std::string> lacks;    // texts that must not be in it
    std::string preexisting = {};      // text already in vestra.log before the child runs
};

// GoogleTest calls this to show a parameter, so a failure names the case instead of dumping the
// bytes of the struct.
void PrintTo(const LogEnvCase& c, std::ostream* os) { *os << c.name; }

// Without a usable flags value all 64 switches are on, which makes 18446744073709551615. Tracing
// is then on and merging off.
const std::string kAll = "flags=18446744073709551615 vflags=18446744073709551615 trace=1 merged=0";
// 10485760 is 10 * 1024 * 1024.
const std::string kDefaults = "count=2 size=10485760";
const std::string kBadFlags = "invalid VESTRA_LOG_FLAGS value, only numbers allowed";
const std::string kFallback = "driver was unable to open log file path. fallback to console sink";
const std::string kFactoryLine = "invalid uri scheme: stub, returning stub iolayer";

// Some rows are best read in pairs. Part size 0 with one file means a single file that grows and
// keeps its old text, while part size 0 with the default two files cannot be opened and falls back
// to the console. "NUL" discards the output, but lower-case "nul" is an ordinary file name. In the
// rotation row a count of 2 means two numbered files besides the current one, three in all. The
// console switch works by being set, even to an empty value.
const std::vector<LogEnvCase> kLogEnvCases = {
    {"nothing set",
     {},
     kAll + " console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"vestra log start!", std::string(100, '-'), "OS: Linux ",
      "ARCH: ", "CPU count: ", "child line", kFactoryLine},
     {kFallback, kBadFlags}},
    {"flags 0",
     {"VESTRA_LOG_FLAGS=0"},
     "flags=0 vflags=0 trace=0 merged=1 console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"child line"},
     {kFactoryLine}},
    {"flags 1",
     {"VESTRA_LOG_FLAGS=1"},
     "flags=1 vflags=1 trace=1 merged=1 console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"child line"},
     {kFactoryLine}},
    {"flags 12abc",
     {"VESTRA_LOG_FLAGS=12abc"},
     "flags=12 vflags=12 trace=0 merged=1 console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"child line"},
     {kBadFlags}},
    {"flags with blanks",
     {"VESTRA_LOG_FLAGS=  16"},
     "flags=16 vflags=16 trace=0 merged=1 console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {kFactoryLine},
     {kBadFlags}},
    {"flags abc",
     {"VESTRA_LOG_FLAGS=abc"},
     kAll + " console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {kBadFlags, kFactoryLine},
     {}},
    // A minus sign would wrap to a huge switch word; it is refused like any other bad value.
    {"flags -1",
     {"VESTRA_LOG_FLAGS=-1"},
     kAll + " console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {kBadFlags},
     {}},
    {"flags too large",
     {"VESTRA_LOG_FLAGS=18446744073709551616"},
     kAll + " console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {kBadFlags},
     {}},
    {"flags read once",
     {"VESTRA_LOG_FLAGS=5", "VESTRA_LOG_CHILD_CHANGE=1"},
     "flags=5 vflags=5 trace=1 merged=1 console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"child line"},
     {}},
    {"path NUL",
     {"VESTRA_LOG_PATH=NUL"},
     kAll + " console=0 null=1 " + kDefaults + " path=<NUL>",
     {},
     {"NUL", "vestra.log"},
     "",
     {},
     {"child line", "vestra log start!"}},
    {"path /dev/null",
     {"VESTRA_LOG_PATH=/dev/null"},
     kAll + " console=0 null=1 " + kDefaults + " path=</dev/null>",
     {},
     {"vestra.log"},
     "",
     {},
     {"child line"}},
    {"path nul is a file",
     {"VESTRA_LOG_PATH=nul"},
     kAll + " console=0 null=0 " + kDefaults + " path=<nul>",
     {"nul"},
     {"vestra.log"},
     "nul",
     {"child line"},
     {}},
    {"plain growing file",
     {"VESTRA_LOG_PART_SIZE=0", "VESTRA_LOG_FILE_COUNT=1", "VESTRA_LOG_CHILD_LINES=40"},
     kAll + " console=0 null=0 count=1 size=0 path=<vestra.log>",
     {},
     {"vestra.1.log"},
     "vestra.log",
     {"old line\n", "child line", "filler line 0039"},
     {kFallback},
     "old line\n"},
    {"rotation",
     {"VESTRA_LOG_PART_SIZE=400", "VESTRA_LOG_FILE_COUNT=2", "VESTRA_LOG_CHILD_LINES=60"},
     kAll + " console=0 null=0 count=2 size=400 path=<vestra.log>",
     {"vestra.log", "vestra.1.log", "vestra.2.log"},
     {"vestra.3.log"},
     "vestra.log",
     {kFactoryLine},
     {}},
    {"console wins over a path",
     {"VESTRA_DEBUG_CONSOLE=", "VESTRA_LOG_PATH=mine.log"},
     kAll + " console=1 null=0 " + kDefaults + " path=<mine.log>",
     {},
     {"mine.log"},
     "",
     {"vestra log start!", "child line"},
     {kFallback}},
    {"missing folder",
     {"VESTRA_LOG_PATH=no/such/folder/v.log"},
     kAll + " console=0 null=0 " + kDefaults + " path=<no/such/folder/v.log>",
     {},
     {"no"},
     "",
     {kFallback, "child line"},
     {}},
    {"empty path",
     {"VESTRA_LOG_PATH="},
     kAll + " console=0 null=0 " + kDefaults + " path=<>",
     {},
     {"vestra.log"},
     "",
     {kFallback, "child line"},
     {}},
    {"size refused by the file library",
     {"VESTRA_LOG_PART_SIZE=0"},
     kAll + " console=0 null=0 count=2 size=0 path=<vestra.log>",
     {},
     {},
     "",
     {kFallback, "child line"},
     {}},
    {"bad count and size keep defaults",
     {"VESTRA_LOG_FILE_COUNT=abc", "VESTRA_LOG_PART_SIZE=4294967296"},
     kAll + " console=0 null=0 " + kDefaults + " path=<vestra.log>",
     {"vestra.log"},
     {},
     "vestra.log",
     {"invalid VESTRA_LOG_FILE_COUNT value `abc`, using default 2",
      "invalid VESTRA_LOG_PART_SIZE value `4294967296`, using default 10485760", "child line"},
     {}},
};

class LogEnvironment : public testing::TestWithParam<LogEnvCase> {};

// Runs one row in a fresh folder: first the child's exit and RESULT line, then files and
// permissions, then the texts. An early ASSERT leaves the folder in place, and the next case with
// the same path clears it.
TEST_P(LogEnvironment, ChildSeesItsSetUp) {
    const LogEnvCase& c = GetParam();
    // The process id keeps test programs that run at the same time apart. Cases within one process
    // share the path, hence the removal before use.
    const fs::path dir =
        fs::temp_directory_path() / ("vestra-log-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the child starts.
    if (!c.preexisting.empty()) std::ofstream(dir / "vestra.log") << c.preexisting;

    const ChildRun run = runChild(dir, c.env);
    // A child killed by a signal, such as the alarm that ends a hang, stops the test here, before
    // its exit code is looked at.
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.out << run.err;
    // The newline is part of the search, so nothing may follow the expected path.
    EXPECT_NE(run.out.find("RESULT " + c.result + "\n"), std::string::npos) << run.out;

    for (const auto& name : c.files) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        // Only the permission bits are compared: the owner may read and write, nobody else may do
        // anything.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    for (const auto& name : c.noFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
    const std::string text = c.logFile.empty() ? run.err : readFile(dir / c.logFile);
    for (const auto& t : c.has) {
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    }
    for (const auto& t : c.lacks) {
        EXPECT_EQ(text.find(t), std::string::npos) << t;
    }
    if (!c.preexisting.empty()) {
        // Searching backwards from position 0 can match only at the very start, which shows that
        // the old text was kept and the new lines were appended.
        EXPECT_EQ(text.rfind(c.preexisting, 0), 0u);
    }
    // A row with discarded output expects no texts, and then the error output has to be completely
    // empty, not merely without the listed lines.
    if (c.logFile.empty() && c.has.empty()) {
        EXPECT_EQ(run.err, "");
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Variables, LogEnvironment, testing::ValuesIn(kLogEnvCases),
                         [](const testing::TestParamInfo<LogEnvCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores here,
                                 // and the names must differ: "flags 1" becomes flags_1 and "flags
                                 // -1" becomes flags__1.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// One banner per process, the error line once per library, and the line layout.
TEST(LogSetup, BannerAndLineLayout) {
    const fs::path dir =
        fs::temp_directory_path() / ("vestra-log-layout-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The unusable value makes both libraries report it, which gives an error line to check beside
    // the ordinary one.
    const ChildRun run = runChild(dir, {"VESTRA_LOG_FLAGS=abc"});
    ASSERT_TRUE(WIFEXITED(run.status));
    const std::string text = readFile(dir / "vestra.log");
    EXPECT_EQ(count(text, "vestra log start!"), 1);
    EXPECT_EQ(count(text, kBadFlags), 2);
    // The logger name fills 32 columns: 5 letters + 27 blanks here, 11 + 21 for the next one.
    EXPECT_TRUE(hasLine(text, "[child" + std::string(27, ' ') + "] [I] child line")) << text;
    EXPECT_TRUE(hasLine(text, "[getLogFlags" + std::string(21, ' ') + "] [E] " + kBadFlags))
        << text;
    fs::remove_all(dir);
}

// A log file's lines wait in its buffer, but not for long: a warning, a second's gap, a clock
// set back, a flush or the sink's end write them out; rotation loses none.
class BufferedLogFile : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vestra-log-buffer-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds the sink from a hand-made LogConfig, so the environment plays no part. The returned
    // logger holds the only reference to the sink, so resetting it also ends the sink and closes
    // the file. The pattern "%v" writes the bare text, which makes the size of each line
    // predictable, and the trace level lets every message through.
    std::shared_ptr<spdlog::logger> open(std::int64_t partSize, std::int64_t fileCount) {
        linkwork::LogConfig config;
        config.path = (dir_ / "v.log").string();
        config.partSize = partSize;
        config.fileCount = fileCount;
        auto logger = std::make_shared<spdlog::logger>("t", linkwork::makeSink(config));
        logger->set_pattern("%v");
        logger->set_level(spdlog::level::trace);
        return logger;
    }
    std::string text(const std::string& name = "v.log") const { return readFile(dir_ / name); }

    fs::path dir_;
};

TEST_F(BufferedLogFile, LinesReachTheFilePromptly) {
    using std::chrono::milliseconds;
    auto logger = open(0, 1);
    const auto t0 = std::chrono::system_clock::now();
    // Lines carry made-up times, so gaps of a second and a clock set back an hour are tested
    // without waiting.
    const auto at = [&](int ms, spdlog::level::level_enum level, const char* line) {
        logger->log(t0 + milliseconds(ms), spdlog::source_loc{}, level, line);
    };
    struct Step {
        int ms;
        spdlog::level::level_enum level;
        const char* line;
        // The entire file right after this line was logged, not just what was added.
        const char* fileAfter;
    };
    // The warning at 200 ms writes out the waiting "b" together with "c". From there "e" at 1199
    // is 999 ms on and still waits, while "f" at 1200 completes the second and takes "d" and "e"
    // along. "h" waits until "i" arrives with a time an hour earlier, and "j", 500 ms after "i",
    // waits again.
    const std::vector<Step> steps = {
        {0, spdlog::level::info, "a", "a\n"},  // the first line
        {100, spdlog::level::debug, "b", "a\n"},
        {200, spdlog::level::warn, "c", "a\nb\nc\n"},
        {300, spdlog::level::info, "d", "a\nb\nc\n"},
        {1199, spdlog::level::info, "e", "a\nb\nc\n"},
        {1200, spdlog::level::info, "f", "a\nb\nc\nd\ne\nf\n"},
        {1300, spdlog::level::err, "g", "a\nb\nc\nd\ne\nf\ng\n"},
        {1400, spdlog::level::info, "h", "a\nb\nc\nd\ne\nf\ng\n"},
        {-3600000, spdlog::level::info, "i", "a\nb\nc\nd\ne\nf\ng\nh\ni\n"},
        {-3599500, spdlog::level::trace, "j", "a\nb\nc\nd\ne\nf\ng\nh\ni\n"},
    };
    for (const auto& step : steps) {
        at(step.ms, step.level, step.line);
        EXPECT_EQ(text(), step.fileAfter) << "after " << step.line;
    }
    logger->flush();
    EXPECT_EQ(text(), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
    // Only 100 ms after "j", so the line stays in the buffer and only the end of the sink can
    // bring it out.
    at(-3599400, spdlog::level::info, "k");
    EXPECT_EQ(text(), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
    logger.reset();  // the sink's end
    EXPECT_EQ(text(), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n");
}

TEST_F(BufferedLogFile, RotationAndLongRunsLoseNoLine) {
    // Parts of 100,000 bytes with 16-byte lines: more than a buffer's worth per part, and a
    // buffer's worth that straddles each rotation.
    static_assert(linkwork::kFileBufferSize < 100000);
    auto logger = open(100000, 3);
    // 30000 lines of 16 bytes make 480000 bytes, more than the current file and three numbered
    // parts of 100000 can hold, so the oldest lines are dropped along the way.
    const int lines = 30000;
    for (int i = 0; i < lines; ++i) logger->info("line {:010}", i);
    // Ends the sink, so the last buffered lines are in the file before it is read.
    logger.reset();
    // The highest number is the oldest part, so joining 3, 2, 1 and the current file puts the
    // lines back in the order they were logged.
    const std::string all = text("v.3.log") + text("v.2.log") + text("v.1.log") + text();
    ASSERT_FALSE(all.empty());
    std::istringstream in(all);
    std::string line;
    std::getline(in, line);
    // Skips the five characters of "line " and reads the number. Where the kept text begins
    // depends on the rotation, so the count starts from the first line found.
    int next = std::stoi(line.substr(5)) + 1;
    // 3 * 100000 / 16 is 18750 lines, so the first kept number plus one must be below 11251. A
    // higher start would mean that the parts hold too little.
    EXPECT_LT(next, lines - 3 * 100000 / 16 + 1);  // the oldest part still kept is full
    // Each line must carry the next number, so a lost, repeated or torn line stops the test where
    // it occurs.
    for (; std::getline(in, line); ++next) ASSERT_EQ(line, fmt::format("line {:010}", next));
    // The last line read was 29999, so the tail of the run is there as well.
    EXPECT_EQ(next, lines);
}

}  // namespace
