#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "device/firmware/tarn_messages.hpp"

namespace vestra {

// The service and its cipher; by default from the settings (device/firmware/firmware_settings.hpp).
struct TarnEndpoint {
    static TarnEndpoint fromSettings();
    std::string uri() const;

    std::string host;
    std::uint16_t port = 0;
    std::int64_t timeoutMs = 30000;
    tarn::Block key{};
    tarn::Block iv{};
};

// The firmware service's offer for one device; filled only on success.
struct OfferedFirmware {
    std::uint32_t documentNumber = 0;
    std::uint32_t dateTime = 0;
    // Also the firmware's build time as Unix seconds.
    std::uint32_t version = 0;
    std::uint8_t partCount = 0;
};

// The firmware the service offers for the device with serial number `serial` (1 to 16 decimal
// digits). 0 on success, -9 for an invalid serial (nothing sent), -16 when the service cannot be
// reached, -1 when an exchange fails, an answer is damaged or the service answers an error.
// LogicException 11 "Unknown tag" for an answer without a needed tag or with one the client does
// not know; OutOfRangeException for a truncated TLV.
int TARN_offered_firmware(const std::string& serial, OfferedFirmware& offered,
                          const TarnEndpoint& endpoint = TarnEndpoint::fromSettings());

// Downloads firmware `version` (0: the offered one) part by part into `out`, one connection per
// part. Each answer must carry the part asked for, with valid padding, of the version the first
// answer named, and `out` must take every part; otherwise the download stops with -1. Results
// and exceptions as for TARN_offered_firmware.
int TARN_download_firmware(std::ostream& out, const std::string& serial, std::uint32_t version,
                           const TarnEndpoint& endpoint = TarnEndpoint::fromSettings());

}  // namespace vestra
