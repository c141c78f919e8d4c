#pragma once

// Paths a careless or hostile user may hand a row that reads a file: a FIFO nobody writes, an
// endless device, a folder and a regular file larger than any font. Each must be refused at
// once, without blocking or growing the process.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace deskrun_test {

struct HostileFiles {
    HostileFiles() {
        char pattern[] = "/tmp/hostile-files-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        fifo = dir + "/fifo";
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        oversized = dir + "/oversized.wqf";
        // Sparse: it takes no disk space.
        const int fd = ::open(oversized.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::ftruncate(fd, oversized_size) != 0) throw std::runtime_error("ftruncate");
        ::close(fd);
    }
    ~HostileFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    HostileFiles(const HostileFiles&) = delete;
    HostileFiles& operator=(const HostileFiles&) = delete;

    // A path and the error text a font row answers it with.
    struct Case {
        std::string path;
        std::string err;
    };
    std::vector<Case> font_cases() const {
        return {
            {fifo, fifo + ": not a regular file"},
            {"/dev/zero", "/dev/zero: not a regular file"},
            {dir, dir + ": not a regular file"},
            {oversized, oversized + ": file too large: 16777216 bytes, at most 16777215"},
        };
    }

    static constexpr std::int64_t oversized_size = 16'777'216;
    std::string dir;
    std::string fifo;
    std::string oversized;
};

// The rows that read a file named by their args text.
inline const std::vector<std::string>& file_rows() {
    static const std::vector<std::string> rows{"cf-write", "put-font", "cf-sha256sum-wqf",
                                               "cf-sort-wqf", "put-sd-update"};
    return rows;
}

// What `row` answers for `c`: an SD update of any size but its three is no update at all.
inline std::string refusal_of(const std::string& row, const HostileFiles::Case& c,
                              const HostileFiles& files) {
    if (row == "put-sd-update" && c.path == files.oversized) {
        return "unknown file type: must be 491520, 28672 or 32768 for firmware, bootloader or "
               "tables dump respectively";
    }
    return c.err;
}

}  // namespace deskrun_test
