/*
 * Builds requests for the firmware service and opens its answers. A request starts as plain nested
 * TLV bytes, which tarnMakeRequest pads, encrypts in place under a key made from the serial and
 * puts behind a header. An answer goes the other way: tarnReadHeader checks the fixed texts and
 * extracts length and flags, then tarnOpenPayload decides by those flags whether to decrypt and
 * strip padding. No state is kept between calls: serial, service key and initialisation vector
 * come in with each one.
 */
#include "device/firmware/tarn_messages.hpp"

#include <mbedtls/aes.h>

#include <algorithm>
#include <cstring>

#include "device/firmware/tarn_tlv.hpp"

namespace vestra::tarn {

namespace {

constexpr const char* kVersionText = "0101";
// A serial has at most 16 digits, so adding this 17-digit base never carries into the leading 2:
// serial "1234" gives 20000000000001234.
constexpr std::uint64_t kUinBase = 20000000000000000ULL;

void putLe(std::uint8_t* out, std::uint64_t value, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLe(const std::uint8_t* in, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return v;
}

bool cbc(int mode, const Block& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
         std::size_t length) {
    if (length % 16 != 0) return false;
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // mbedtls overwrites the vector it is given while chaining blocks, so it works on a copy and
    // the caller's `iv` can serve the next call.
    Block chain = iv;
    const int keyed = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&aes, key.data(), 128)
                                                  : mbedtls_aes_setkey_dec(&aes, key.data(), 128);
    const bool ok =
        keyed == 0 && mbedtls_aes_crypt_cbc(&aes, mode, length, chain.data(), in, out) == 0;
    mbedtls_aes_free(&aes);
    return ok;
}

}  // namespace

bool isValidSerial(const std::string& serial) {
    return !serial.empty() && serial.size() <= kSerialDigits &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string serial16(const std::string& serial) {
    // The min keeps the unsigned subtraction from wrapping: a serial longer than 16 characters
    // gets no zeros and comes back whole.
    return std::string(kSerialDigits - std::min(serial.size(), kSerialDigits), '0') + serial;
}

std::uint64_t tarnUin(const std::string& serial) {
    // The serial must be decimal digits, as isValidSerial checks; std::stoull throws when the text
    // does not start with a number.
    return std::stoull(serial16(serial)) + kUinBase;
}

std::size_t tarnMakeHeader(std::uint8_t* out, std::uint16_t payloadLength, std::uint16_t flags,
                           std::uint32_t magic, const std::string& serial) {
    // Clears all 46 bytes first, so the unused tail of a short serial's field and the last two
    // bytes, 44 and 45, go out as zeros.
    std::memset(out, 0, kHeaderSize);
    putLe(out, magic, 4);
    std::memset(out + 4, ' ', 4);
    std::memcpy(out + 8, serial.data(), std::min(serial.size(), kSerialDigits));
    std::memcpy(out + 24, kVersionText, 4);
    std::memcpy(out + 28, kVersionText, 4);
    putLe(out + 32, payloadLength, 2);
    putLe(out + 34, tarnUin(serial), 8);
    putLe(out + 42, flags, 2);
    return kHeaderSize;
}

std::optional<AnswerHeader> tarnReadHeader(const std::uint8_t* header) {
    // The caller must supply a whole header, since no size is passed in. The serial and the number
    // at offset 34 are not compared with anything.
    if (getLe(header, 4) != kMagic || std::memcmp(header + 24, kVersionText, 4) != 0 ||
        std::memcmp(header + 28, kVersionText, 4) != 0) {
        return std::nullopt;
    }
    AnswerHeader h;
    h.payloadLength = static_cast<std::uint16_t>(getLe(header + 32, 2));
    h.flags = static_cast<std::uint16_t>(getLe(header + 42, 2));
    return h;
}

std::size_t tarnPad(std::uint8_t* buffer, std::size_t length, std::size_t capacity) {
    if (length == 0) return 0;
    // A full block is added when the length is already a multiple of 16, so padding can always be
    // recognised: 20 bytes get 12 bytes of 12, 16 bytes get 16 bytes of 16.
    const std::size_t k = 16 - length % 16;
    if (capacity < length + k) return 0;
    std::memset(buffer + length, static_cast<int>(k), k);
    return length + k;
}

bool tarnEncrypt(const Block& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t length) {
    return cbc(MBEDTLS_AES_ENCRYPT, key, iv, in, out, length);
}

bool tarnDecrypt(const Block& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t length) {
    return cbc(MBEDTLS_AES_DECRYPT, key, iv, in, out, length);
}

Block tarnPayloadKey(const Block& serviceKey, const Block& iv, const std::string& serial) {
    Block plain{};
    // Copies the text as it stands and leaves zero bytes after a short one, so "1234" and
    // "0000000000001234" give different keys; callers pass the padded form.
    std::memcpy(plain.data(), serial.data(), std::min(serial.size(), plain.size()));
    Block key{};
    tarnEncrypt(serviceKey, iv, plain.data(), key.data(), key.size());
    return key;
}

std::vector<std::uint8_t> offeredFirmwarePayload(std::uint32_t now) {
    std::vector<std::uint8_t> inner;
    appendTlv(inner, kTagTime, now, 4);
    std::vector<std::uint8_t> payload;
    appendTlv(payload, kTagOfferedRequest, inner);
    return payload;
}

std::vector<std::uint8_t> downloadPartPayload(std::uint32_t now, std::uint32_t version,
                                              std::uint32_t part) {
    // The part number takes the fewest bytes that hold it, with at least one for part 0: part 300
    // is sent as the two bytes 2C 01.
    const std::size_t n = part <= 0xFF ? 1 : part <= 0xFFFF ? 2 : part <= 0xFFFFFF ? 3 : 4;
    std::vector<std::uint8_t> inner;
    appendTlv(inner, kTagTime, now, 4);
    appendTlv(inner, kTagVersion, version, 4);
    appendTlv(inner, kTagPart, part, n);
    std::vector<std::uint8_t> payload;
    appendTlv(payload, kTagPartRequest, inner);
    return payload;
}

std::vector<std::uint8_t> tarnMakeRequest(const std::vector<std::uint8_t>& payload,
                                          const std::string& serial, const Block& serviceKey,
                                          const Block& iv) {
    // Reserves the largest possible padding, 16 bytes, so tarnPad cannot run out of room; the
    // surplus is cut off at the end. A 12-byte payload gets 74 bytes here and leaves as 46 + 16 =
    // 62.
    std::vector<std::uint8_t> message(kHeaderSize + payload.size() + 16);
    std::uint8_t* body = message.data() + kHeaderSize;
    std::copy(payload.begin(), payload.end(), body);
    const std::size_t padded = tarnPad(body, payload.size(), payload.size() + 16);
    tarnEncrypt(tarnPayloadKey(serviceKey, iv, serial), iv, body, body, padded);
    // Written after padding because the header announces the padded length. That field has 16
    // bits, so 65520 is the largest padded length it can carry.
    tarnMakeHeader(message.data(), static_cast<std::uint16_t>(padded), kRequestFlags, kMagic,
                   serial);
    message.resize(kHeaderSize + padded);
    return message;
}

std::optional<std::vector<std::uint8_t>> tarnOpenPayload(const AnswerHeader& header,
                                                         std::vector<std::uint8_t> payload,
                                                         const std::string& serial,
                                                         const Block& serviceKey, const Block& iv) {
    // An unencrypted answer is returned untouched, with no padding looked for.
    if (!header.encrypted()) return payload;
    if (payload.empty() || payload.size() % 16 != 0) return std::nullopt;
    if (!tarnDecrypt(tarnPayloadKey(serviceKey, iv, serial), iv, payload.data(), payload.data(),
                     payload.size())) {
        return std::nullopt;
    }
    // The padding length must be 1 to 16 and every padding byte must carry it; anything else
    // is a damaged or wrongly keyed answer.
    const std::uint8_t k = payload.back();
    if (k == 0 || k > 16 || k > payload.size() ||
        !std::all_of(payload.end() - k, payload.end(), [k](std::uint8_t b) { return b == k; })) {
        return std::nullopt;
    }
    // 32 decrypted bytes ending in twelve bytes of 12 leave 20; a lone block of sixteen 16s leaves
    // an empty payload, which is still a success.
    payload.resize(payload.size() - k);
    return payload;
}

}  // namespace vestra::tarn
