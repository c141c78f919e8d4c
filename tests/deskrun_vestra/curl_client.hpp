#pragma once

// curl, a real HTTP client, run against the console program's servers.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/deskrun_vestra/process_runner.hpp"

namespace deskrun_test {

struct CurlAnswer {
    int status = 0;
    std::string contentType;
    std::string body;
};

// The status, the Content-Type and the body of one request; `input` is curl's standard input.
inline CurlAnswer curl(const std::string& url, const std::vector<std::string>& options,
                       const std::string& input = {}) {
    std::vector<std::string> args{"-s", "-g", "-o", "-", "-D", "/dev/stderr"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(url);
    ProcessOptions run;
    run.input = input;
    run.limit = std::chrono::milliseconds{20000};
    const auto result = runProcess("/usr/bin/curl", args, run);
    CurlAnswer answer;
    answer.body = result.out;
    for (const auto& line : splitLines(result.err)) {
        if (line.starts_with("HTTP/")) answer.status = std::stoi(line.substr(9, 3));
        if (line.starts_with("Content-Type: ")) {
            answer.contentType = line.substr(14, line.size() - 15);  // without CR
        }
    }
    return answer;
}

// A POST of `body` to the HTTP console API on 127.0.0.1:port.
inline CurlAnswer postConsoleCommand(std::uint16_t port, const std::string& body) {
    return curl("http://127.0.0.1:" + std::to_string(port) + "/console_command",
                {"-X", "POST", "--data-binary", "@-"}, body);
}

}  // namespace deskrun_test
