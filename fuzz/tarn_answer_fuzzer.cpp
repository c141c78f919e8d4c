// Answers of the firmware service from anywhere: header, decryption with its padding check and
// the TLV parse never read outside the message; failures are the driver's own exceptions.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/firmware/tarn_messages.hpp"
#include "device/firmware/tarn_tlv.hpp"
#include "fuzz/fuzz_environment.hpp"
#include "protocol/exceptions.hpp"

using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < vestra::tarn::kHeaderSize) return 0;
    const std::vector<std::uint8_t> head(data, data + vestra::tarn::kHeaderSize);
    const auto header = vestra::tarn::tarnReadHeader(head.data());
    if (!header) return 0;
    std::vector<std::uint8_t> payload(data + vestra::tarn::kHeaderSize, data + size);
    if (payload.size() > header->payloadLength) payload.resize(header->payloadLength);
    const vestra::tarn::Block key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto plain =
        vestra::tarn::tarnOpenPayload(*header, payload, "0000000000000123", key, key);
    if (!plain) return 0;
    require(plain->size() <= payload.size(), "decrypted payload grew");
    try {
        const auto list = vestra::tarn::parseTlv(plain->data(), plain->size());
        const auto& server = vestra::tarn::findStlv(list, vestra::tarn::kTagServerAnswer);
        (void)vestra::tarn::findUint8Tlv(server, vestra::tarn::kTagResult);
        const auto& part = vestra::tarn::findStlv(list, vestra::tarn::kTagPartAnswer);
        (void)vestra::tarn::findTlv(part, vestra::tarn::kTagData).bytes.size();
    } catch (const vestra::Exception&) {
        // Unknown or missing tags and truncated values are refused with the driver's exceptions.
    }
    return 0;
}
