// Documents of one context driven on several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dapi/dapi_fr.h"
#include "protocol/hex_text.hpp"

namespace vestra::dapi {
namespace {

// The threads share the context, the read-only reply and the atomic counter. Each round opens,
// drives and closes its own document, and each thread has its own text buffer.
TEST(ConcurrentDocuments, OneContextManyThreads) {
    dapi_fr_context* context = dapi_fr_init(nullptr);
    ASSERT_NE(context, nullptr);
    const std::vector<std::uint8_t> reply = hexToBytes("41 00 1E");
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            char text[1024];
            for (int i = 0; i < 50; ++i) {
                dapi_fr_document* d =
                    dapi_fr_doc_open(context, "/api/v1/0/service/day/close", "{}");
                std::size_t n = 0, length = 0;
                // The calls depend on each other in this order, and the first failure skips the
                // rest. Such a round isn't counted, but its document is still closed below.
                if (dapi_fr_doc_parse(d, &n, text, sizeof text, &length) == 0 && n == 1 &&
                    dapi_fr_doc_command_input(d, 0, reply.data(), reply.size(), text, sizeof text,
                                              &length) == 0 &&
                    dapi_fr_doc_result(d, text, sizeof text, &length) == 0 &&
                    std::string(text, length).find(R"("status":"done")") != std::string::npos) {
                    ++done;
                }
                dapi_fr_doc_close(d);
            }
        });
    }
    // Joining comes first because the threads still open documents on the context and use locals
    // of this function by reference.
    for (auto& t : threads) t.join();
    dapi_fr_deinit(context);
    // Four threads of 50 rounds each; a lower number means that some round failed.
    EXPECT_EQ(done.load(), 200);
}

}  // namespace
}  // namespace vestra::dapi
