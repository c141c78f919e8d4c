#pragma once

// A small firmware service on 127.0.0.1 for tests: it speaks the service's messages (46-byte
// header, TLV payload under AES-128-CBC with a key derived from the serial number), offers one
// firmware version and serves its image in parts, one connection per request, and can misbehave
// in the ways a real service or network may.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn_test {

using Block = std::array<std::uint8_t, 16>;

enum class Fault {
    None,
    RepeatPart,      // part 2 is answered with part 1 again
    PartOutOfOrder,  // part 2 is answered with part 3
    BadPadding,      // answers carry a broken padding
    Silence,         // requests are read and never answered
    NeverLastPart,   // the last part's connection is closed without an answer
    Unencrypted,     // answers go in clear, flagged so
    ErrorResult,     // every answer is the server result `errorCode` alone
    NoOffer,         // the offer answer lacks its offer structure
};

struct ServiceConfig {
    Block key{};
    Block iv{};
    std::uint32_t version = 0;
    std::vector<std::vector<std::uint8_t>> parts;
    Fault fault = Fault::None;
    std::uint8_t errorCode = 24;
};

// A request as the service decoded it.
struct ReceivedRequest {
    std::string serial16;
    std::uint64_t uin = 0;
    std::uint16_t flags = 0;
    std::size_t encryptedLength = 0;
    std::vector<std::uint8_t> plain;  // decrypted, padding removed
    std::uint16_t tag = 0;            // 8012 offer, 8003 part
    std::uint32_t version = 0;
    std::uint32_t part = 0;
    std::size_t partBytes = 0;  // length of the part number's value
};

class FirmwareService {
  public:
    explicit FirmwareService(ServiceConfig config);
    ~FirmwareService();
    FirmwareService(const FirmwareService&) = delete;
    FirmwareService& operator=(const FirmwareService&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<ReceivedRequest> requests() const;
    std::size_t connections() const { return connections_; }

    // AES-128-CBC of whole blocks, from `iv` afresh.
    static std::vector<std::uint8_t> encrypt(const Block& key, const Block& iv,
                                             const std::vector<std::uint8_t>& plain);
    static std::vector<std::uint8_t> decrypt(const Block& key, const Block& iv,
                                             const std::vector<std::uint8_t>& data);

  private:
    void serve();
    void handle(int fd);
    std::vector<std::uint8_t> answerFor(const ReceivedRequest& request, bool& close);

    ServiceConfig config_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace tarn_test
