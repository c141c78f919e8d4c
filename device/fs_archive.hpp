#pragma once

// Fiscal documents read out of the fiscal storage, and the archive file of a range of them:
// "CRPT", the document count, an offset per document, then the documents as type, length and
// TLV bytes (all numbers little-endian), optionally followed by a CRC-32 of everything before.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "commands/fs_document_commands.hpp"
#include "device/tlv/tlv_values.hpp"

namespace vestra {

struct ArchiveDocument {
    // 1 registration, 11 re-registration, 2 shift opening, 21 settlement state, 3 receipt,
    // 31 correction receipt, 4 strict-reporting form, 41 its correction, 5 shift closing,
    // 6 FS closing, 7 operator confirmation.
    std::uint8_t type = 0;
    // As the FS announced it; always the size of `bytes` once read.
    std::uint16_t length = 0;
    std::vector<std::uint8_t> bytes;
    std::optional<FsTicketRequestCommand::Fields> ticket;
    // The top-level TLVs of the bytes at depth 1, shared between copies; null until parsed.
    std::shared_ptr<const tlv::TlvList> parsed;
};

// Element 0 is always the registration document.
using ArchiveList = std::vector<ArchiveDocument>;

struct ArchiveParams {
    std::uint32_t firstDocument = 0;
    std::uint32_t lastDocument = 0;
    // 0 for every document.
    std::uint16_t filterTag = 0;
    bool includeCrc = false;
};

// Archive status when the first document number is above the last.
inline constexpr std::uint8_t kArchiveBadRange = 247;

}  // namespace vestra
