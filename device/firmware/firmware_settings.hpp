#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vestra::settings {

// Where the firmware service is and the cipher it speaks. Each value can be replaced for the
// whole process through the environment variable named beside it; a value that cannot be used
// is reported in the log (never echoed: the key and IV are secrets) and the default stays.

// VESTRA_FIRMWARE_HOST: host name or address of the firmware service. The default names no
// real host, so nothing is asked of anyone until a site configures its service.
inline constexpr const char* kDefaultFirmwareHost = "tarn.invalid";
// VESTRA_FIRMWARE_PORT
inline constexpr std::uint16_t kDefaultFirmwarePort = 4243;
// VESTRA_FIRMWARE_KEY and VESTRA_FIRMWARE_IV: 32 hexadecimal digits each (16 bytes).
inline constexpr std::array<std::uint8_t, 16> kDefaultFirmwareKey{
    0x3C, 0x51, 0x9A, 0x07, 0xE2, 0x6D, 0x48, 0xB5, 0x11, 0xF0, 0x2A, 0x93, 0x7E, 0xC4, 0x58, 0x0B};
inline constexpr std::array<std::uint8_t, 16> kDefaultFirmwareIv{
    0x9D, 0x24, 0x6B, 0xE1, 0x05, 0x7A, 0xC3, 0x38, 0xF6, 0x4F, 0x12, 0xA9, 0x80, 0x5E, 0xD7, 0x63};

inline constexpr const char* kFirmwareHostVar = "VESTRA_FIRMWARE_HOST";
inline constexpr const char* kFirmwarePortVar = "VESTRA_FIRMWARE_PORT";
inline constexpr const char* kFirmwareKeyVar = "VESTRA_FIRMWARE_KEY";
inline constexpr const char* kFirmwareIvVar = "VESTRA_FIRMWARE_IV";

std::string firmwareHost();
std::uint16_t firmwarePort();
std::array<std::uint8_t, 16> firmwareKey();
std::array<std::uint8_t, 16> firmwareIv();

}  // namespace vestra::settings
