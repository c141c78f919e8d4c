#pragma once

// Fiscal documents for the simulated fiscal storage, written byte by byte from the fiscal data
// format (tag and length little-endian, then the value), independent of the driver's TLV code.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "tests/sim/sim_fs_state.hpp"

namespace sim {

using TlvBytes = std::vector<std::uint8_t>;

TlvBytes tlv(std::uint16_t tag, std::span<const std::uint8_t> value);
TlvBytes tlvText(std::uint16_t tag, std::string_view bytes);
// Little-endian in `width` bytes (a VLN uses as many as the value needs: width 0).
TlvBytes tlvNumber(std::uint16_t tag, std::uint64_t value, int width);
TlvBytes tlvStruct(std::uint16_t tag, std::initializer_list<TlvBytes> children);
TlvBytes concat(std::initializer_list<TlvBytes> parts);

// Stores a document under its number (FF 3A, FF 3B) and, for type 1, as the registration
// document of the last registration (FF 0E); `ticket` adds an OFD ticket (FF 3C).
void storeFsDocument(FsState& fs, std::uint32_t number, std::uint16_t type, TlvBytes bytes,
                     const FsTicket* ticket = nullptr);

// A small archive: the registration report (document 1, with the OFD's INN), a shift opening
// (2), two receipts (3 with the OFD's INN, 4 with an item), a shift closing (5); documents 2 to 4
// have OFD tickets. Blocks of `tlvPortion` bytes.
void fillSampleArchive(FsState& fs);

}  // namespace sim
