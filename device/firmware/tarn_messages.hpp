#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Messages of the firmware service: a 46-byte header and a TLV payload, encrypted with
// AES-128-CBC under a key derived from the device's serial number.
namespace vestra::tarn {

using Block = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kHeaderSize = 46;
inline constexpr std::uint32_t kMagic = 0x4209DF06;
inline constexpr std::uint16_t kRequestFlags = 0x2C00;
inline constexpr std::size_t kSerialDigits = 16;

// Tags of the requests and answers.
inline constexpr std::uint16_t kTagOfferedRequest = 8012;
inline constexpr std::uint16_t kTagOfferedAnswer = 8013;
inline constexpr std::uint16_t kTagPartRequest = 8003;
inline constexpr std::uint16_t kTagPartAnswer = 8103;
inline constexpr std::uint16_t kTagServerAnswer = 8101;
inline constexpr std::uint16_t kTagResult = 8213;
inline constexpr std::uint16_t kTagServerDocument = 8225;
inline constexpr std::uint16_t kTagTime = 7000;
inline constexpr std::uint16_t kTagVersion = 8219;
inline constexpr std::uint16_t kTagPartCount = 8221;
inline constexpr std::uint16_t kTagPart = 8220;
inline constexpr std::uint16_t kTagData = 8222;

// 1 to 16 decimal digits.
bool isValidSerial(const std::string& serial);
// The serial padded on the left with "0" to 16 characters.
std::string serial16(const std::string& serial);
// The decimal value of serial16 plus 2 * 10^16.
std::uint64_t tarnUin(const std::string& serial);

// The header of a message with `payloadLength` bytes after it; answers kHeaderSize.
std::size_t tarnMakeHeader(std::uint8_t* out, std::uint16_t payloadLength, std::uint16_t flags,
                           std::uint32_t magic, const std::string& serial16);

// What the client reads of an answer's header; nullopt when its magic or "0101" texts are wrong.
struct AnswerHeader {
    std::uint16_t payloadLength = 0;
    std::uint16_t flags = 0;
    bool encrypted() const { return ((flags >> 11) & 7) == 5; }
};
std::optional<AnswerHeader> tarnReadHeader(const std::uint8_t* header);

// PKCS#7 padding to a multiple of 16 in place; the new length, or 0 (nothing changed) for no
// data or too small a capacity.
std::size_t tarnPad(std::uint8_t* buffer, std::size_t length, std::size_t capacity);
// AES-128-CBC from the initialisation vector afresh; `length` must be a multiple of 16.
// False when the cipher fails.
bool tarnEncrypt(const Block& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t length);
bool tarnDecrypt(const Block& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t length);
// The key of one message: serial16 encrypted under the service key.
Block tarnPayloadKey(const Block& serviceKey, const Block& iv, const std::string& serial16);

// Plain TLV payloads of the two requests.
std::vector<std::uint8_t> offeredFirmwarePayload(std::uint32_t now);
std::vector<std::uint8_t> downloadPartPayload(std::uint32_t now, std::uint32_t version,
                                              std::uint32_t part);

// A whole request: header with the padded length and flags 0x2C00, then the encrypted payload.
std::vector<std::uint8_t> tarnMakeRequest(const std::vector<std::uint8_t>& payload,
                                          const std::string& serial16, const Block& serviceKey,
                                          const Block& iv);

// The plain payload of an answer: decrypted when its flags say so. nullopt for an encrypted
// payload whose length is no multiple of 16 or whose padding is not valid PKCS#7.
std::optional<std::vector<std::uint8_t>> tarnOpenPayload(const AnswerHeader& header,
                                                         std::vector<std::uint8_t> payload,
                                                         const std::string& serial16,
                                                         const Block& serviceKey, const Block& iv);

}  // namespace vestra::tarn
