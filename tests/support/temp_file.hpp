/*
 * Creates, fills and closes the file up front, so code under test can open it by path, and read()
 * later reopens it for its current bytes.
 */
#pragma once

// A file in /tmp with given bytes, removed with the object.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vestra::test {

struct TempFile {
    explicit TempFile(const std::vector<std::uint8_t>& bytes = {}) {
        char name[] = "/tmp/vestra-test-XXXXXX";
        // Replaces the X's in place, so the array must be writable and path is taken afterwards.
        const int fd = ::mkstemp(name);
        path = name;
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            // May write less than asked: if 4 of 10 bytes go out, the next pass sends 6 from
            // offset 4.
            const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (fd >= 0) ::close(fd);
    }
    ~TempFile() { std::remove(path.c_str()); }
    // A copy would hold the same path, and whichever died first would remove the other's file.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::vector<std::uint8_t> read() const {
        std::ifstream in(path, std::ios::binary);
        // Unformatted iteration keeps whitespace bytes; a file that can't be opened gives an empty
        // vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string path;
};

}  // namespace vestra::test
