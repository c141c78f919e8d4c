/*
 * Runs a loopback TCP server on its own thread and answers encrypted TLV requests, one per
 * connection. The constructor opens the listener and starts the thread; serve() accepts
 * connections one after another, and handle() reads a request, decrypts and records it, then sends
 * what answerFor() builds. The configured fault changes the answer's content, its padding or
 * encryption, or whether it is sent at all. The request list is shared with the test's thread
 * under a mutex, and a pipe tells the server thread to stop.
 */
#include "tests/firmware_service/firmware_service.hpp"

#include <arpa/inet.h>
#include <mbedtls/aes.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tarn_test {

namespace {

// Offsets used in a request: signature at 0, serial number at 8, body length at 32, uin at 34,
// flags at 42. The answer is laid out the same way.
constexpr std::size_t kHeader = 46;

// Reads n bytes with the lowest first: 34 12 gives 0x1234. n may be at most 8, as a shift by 64
// bits is undefined.
std::uint64_t le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Keeps the low n bytes and silently drops the rest, so the caller must choose a width that holds
// the value: 300 in one byte would become 0x2C.
void putLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void tlv(std::vector<std::uint8_t>& out, std::uint16_t tag, const std::vector<std::uint8_t>& v) {
    putLe(out, tag, 2);
    putLe(out, v.size(), 2);
    out.insert(out.end(), v.begin(), v.end());
}

std::vector<std::uint8_t> number(std::uint64_t v, std::size_t n) {
    std::vector<std::uint8_t> out;
    putLe(out, v, n);
    return out;
}

// Reads exactly n bytes, waiting at most two seconds per read; false on close or stop.
bool readFull(int fd, std::uint8_t* p, std::size_t n, int stopFd) {
    while (n > 0) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // A timeout, an error and the stop signal all give up here. The stop pipe is looked at
        // before the data, so a client that keeps sending cannot delay the shutdown.
        if (::poll(fds, 2, 2000) <= 0 || (fds[1].revents & POLLIN) != 0) return false;
        const auto got = ::recv(fd, p, n, 0);
        if (got <= 0) return false;
        // recv may deliver less than was asked for, so the loop moves on by what came and waits
        // again.
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The key of an exchange is the serial number encrypted under the configured key and iv. Its 16
// characters are exactly one block, so no padding is needed.
Block keyFor(const Block& key, const Block& iv, const std::string& serial16) {
    std::vector<std::uint8_t> plain(serial16.begin(), serial16.end());
    const auto k = FirmwareService::encrypt(key, iv, plain);
    Block out{};
    std::copy(k.begin(), k.begin() + 16, out.begin());
    return out;
}

std::vector<std::uint8_t> cbc(int mode, const Block& key, const Block& iv,
                              const std::vector<std::uint8_t>& in) {
    if (in.size() % 16 != 0) throw std::invalid_argument("not whole blocks");
    std::vector<std::uint8_t> out(in.size());
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // mbedtls overwrites the iv it is given as it goes along; the copy lets each message start
    // from the configured one.
    Block chain = iv;
    if (mode == MBEDTLS_AES_ENCRYPT) {
        mbedtls_aes_setkey_enc(&aes, key.data(), 128);
    } else {
        // CBC decryption runs the block cipher backwards and needs the decryption key schedule.
        mbedtls_aes_setkey_dec(&aes, key.data(), 128);
    }
    mbedtls_aes_crypt_cbc(&aes, mode, in.size(), chain.data(), in.data(), out.data());
    mbedtls_aes_free(&aes);
    return out;
}

}  // namespace

std::vector<std::uint8_t> FirmwareService::encrypt(const Block& key, const Block& iv,
                                                   const std::vector<std::uint8_t>& plain) {
    return cbc(MBEDTLS_AES_ENCRYPT, key, iv, plain);
}

std::vector<std::uint8_t> FirmwareService::decrypt(const Block& key, const Block& iv,
                                                   const std::vector<std::uint8_t>& data) {
    return cbc(MBEDTLS_AES_DECRYPT, key, iv, data);
}

FirmwareService::FirmwareService(ServiceConfig config) : config_(std::move(config)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port was left 0, so the system picks a free one and getsockname tells which. The thread
    // starts after all this, when the listener, the pipe and the port are ready.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe(stopPipe_) != 0) {
        throw std::runtime_error("firmware service cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FirmwareService::~FirmwareService() {
    // The byte is not read by anyone, so the pipe stays readable and stops the poll in serve() as
    // well as one in readFull(). The join must come before the descriptors are closed, since the
    // thread still uses them.
    const char stop = 1;
    (void)::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::vector<ReceivedRequest> FirmwareService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FirmwareService::serve() {
    while (true) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        // Counted before anything is read, so a connection that brings no complete request counts
        // too and connections() may exceed the number of requests.
        ++connections_;
        handle(fd);
        ::close(fd);
    }
}

void FirmwareService::handle(int fd) {
    std::uint8_t head[kHeader];
    if (!readFull(fd, head, kHeader, stopPipe_[0])) return;
    ReceivedRequest r;
    r.serial16.assign(reinterpret_cast<const char*>(head + 8), 16);
    r.encryptedLength = le(head + 32, 2);
    r.uin = le(head + 34, 8);
    r.flags = static_cast<std::uint16_t>(le(head + 42, 2));
    std::vector<std::uint8_t> body(r.encryptedLength);
    // The signature is the bytes 06 DF 09 42 read with the lowest first. On a mismatch the
    // connection is closed without a record or an answer.
    if (le(head, 4) != 0x4209DF06 || !readFull(fd, body.data(), body.size(), stopPipe_[0])) return;
    const Block key = keyFor(config_.key, config_.iv, r.serial16);
    r.plain = decrypt(key, config_.iv, body);
    if (!r.plain.empty()) r.plain.resize(r.plain.size() - r.plain.back());
    if (r.plain.size() >= 4) r.tag = static_cast<std::uint16_t>(le(r.plain.data(), 2));
    // The inner elements of a part request: time, version, part number.
    for (std::size_t at = 4; at + 4 <= r.plain.size();) {
        const auto tag = le(&r.plain[at], 2);
        const auto n = le(&r.plain[at + 2], 2);
        if (at + 4 + n > r.plain.size()) break;
        if (tag == 8219) r.version = static_cast<std::uint32_t>(le(&r.plain[at + 4], n));
        if (tag == 8220) {
            r.part = static_cast<std::uint32_t>(le(&r.plain[at + 4], n));
            // Keeps the width the client chose for the part number, which the value alone would
            // not show.
            r.partBytes = n;
        }
        at += 4 + n;
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is made, so a test also sees requests that a fault leaves
        // unanswered.
        requests_.push_back(r);
    }
    bool close = false;
    auto payload = answerFor(r, close);
    if (close) return;
    if (config_.fault == Fault::Silence) {
        std::uint8_t rest;
        // The wait also ends after two seconds, the limit of one poll in readFull().
        readFull(fd, &rest, 1, stopPipe_[0]);  // until the client gives up or the test ends
        return;
    }
    const bool plain = config_.fault == Fault::Unencrypted;
    if (!plain) {
        // Adds 1 to 16 bytes, each holding their number: 37 bytes get 11 of value 11, and 32 get a
        // whole block of 16. The last byte thus tells the receiver how much to remove; BadPadding
        // sets it to 0, which no valid padding has, before encryption.
        const std::size_t k = 16 - payload.size() % 16;
        payload.insert(payload.end(), k, static_cast<std::uint8_t>(k));
        if (config_.fault == Fault::BadPadding) payload.back() = 0;
        payload = encrypt(key, config_.iv, payload);
    }
    std::vector<std::uint8_t> answer{0x06, 0xDF, 0x09, 0x42, ' ', ' ', ' ', ' '};
    answer.insert(answer.end(), r.serial16.begin(), r.serial16.end());
    for (const char* t : {"0101", "0101"}) answer.insert(answer.end(), t, t + 4);
    // The length has two bytes, so a part with its TLV headers and padding must stay below 65536
    // bytes.
    putLe(answer, payload.size(), 2);
    putLe(answer, r.uin, 8);
    putLe(answer, plain ? 0x0000 : 0x2C00, 2);
    putLe(answer, 0, 2);
    answer.insert(answer.end(), payload.begin(), payload.end());
    for (std::size_t sent = 0; sent < answer.size();) {
        // Without MSG_NOSIGNAL a client that has already hung up would end the whole test process
        // with SIGPIPE; with it send just fails.
        const auto n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Each payload begins with the result element, 0 for success, and then carries an offer for tag
// 8012 or a part for any other tag. Inner elements are built first because the outer length stands
// before them. Setting `close` makes handle() drop the connection.
std::vector<std::uint8_t> FirmwareService::answerFor(const ReceivedRequest& r, bool& close) {
    std::vector<std::uint8_t> payload;
    const bool failing = config_.fault == Fault::ErrorResult;
    tlv(payload, 8101, [&] {
        std::vector<std::uint8_t> v;
        tlv(v, 8213, number(failing ? config_.errorCode : 0, 1));
        return v;
    }());
    if (failing) return payload;
    const auto count = config_.parts.size();
    if (r.tag == 8012) {
        if (config_.fault == Fault::NoOffer) return payload;
        std::vector<std::uint8_t> offer;
        tlv(offer, 8225, number(77, 4));
        tlv(offer, 7000, number(1700000000, 4));
        tlv(offer, 8219, number(config_.version, 4));
        tlv(offer, 8221, number(count, 1));
        tlv(payload, 8013, offer);
        return payload;
    }
    std::uint32_t part = r.part;
    if (config_.fault == Fault::RepeatPart && part == 2) part = 1;
    // Needs at least three parts to show: with two, 3 is out of range and the check below turns it
    // into 1.
    if (config_.fault == Fault::PartOutOfOrder && part == 2) part = 3;
    if (config_.fault == Fault::NeverLastPart && part == count) {
        close = true;
        return {};
    }
    // Part numbers count from 1 and the vector from 0. A number out of range is served as part 1,
    // so the configuration must hold at least one part.
    if (part == 0 || part > count) part = 1;
    std::vector<std::uint8_t> answer;
    tlv(answer, 8221, number(count, 1));
    tlv(answer, 8219, number(config_.version, 4));
    tlv(answer, 8220, number(part, 1));
    tlv(answer, 8222, config_.parts[part - 1]);
    tlv(payload, 8103, answer);
    return payload;
}

}  // namespace tarn_test
