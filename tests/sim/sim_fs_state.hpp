#pragma once

// What the simulated fiscal storage (FS) answers from: its status, its registrations, the OFD
// exchange queues, its stored documents in TLV form and the update parts it was sent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Year minus 2000, month, day, hour, minute.
using FsDateTime = std::array<std::uint8_t, 5>;

// One registration as the FS keeps it (FF 09, FF 4C). The long form carries the extended work
// modes, the OFD's INN and the extended reason codes instead of the one-byte reason code.
struct FsRegistration {
    FsDateTime dateTime{24, 5, 14, 10, 0};
    std::string inn = "7707083893";        // 12-byte field, blank-padded on the wire
    std::string rnm = "0000000001012345";  // 20-byte field
    std::uint8_t taxCode = 1;
    std::uint8_t workMode = 0;
    std::uint8_t reasonCode = 0;
    std::uint32_t fdNumber = 1;
    std::uint32_t fiscalMark = 0x12345678;
    bool longForm = false;
    std::uint8_t workModeExt = 0;
    std::string innOfd;  // 12-byte field
    std::uint32_t extendedReasonCode = 0;
};

// A stored fiscal document (FF 3A, FF 3B).
struct FsStoredDocument {
    std::uint16_t type = 3;
    std::vector<std::uint8_t> tlv;
};

// What the last registration report (FF 06, FF 34) carried, texts as their field bytes.
struct FsReportRequest {
    std::string inn;
    std::string rnm;
    std::uint8_t taxCode = 0;
    std::uint8_t workMode = 0;
    std::uint8_t reasonCode = 0;
};

// An OFD ticket the FS holds for a document (FF 3C).
struct FsTicket {
    FsDateTime dateTime{};
    std::array<std::uint8_t, 18> ofdFiscalSign{};
};

struct FsState {
    // Status (FF 01, FF 02).
    std::uint8_t lifeState = 0x03;
    std::uint8_t currentDocument = 0;
    std::uint8_t documentData = 0;
    std::uint8_t sessionState = 0;
    std::uint8_t warningFlags = 0;
    FsDateTime dateTime{25, 2, 1, 12, 30};
    // Sent in a 16-byte field, zero-filled; the device may pad it with blanks itself.
    std::string fsNumber = "9999078900001234";
    std::uint32_t lastDocumentNumber = 42;

    // End of life (FF 03); the registrations count is the size of `registrations`.
    std::array<std::uint8_t, 3> endOfLife{26, 12, 31};  // year minus 2000, month, day
    std::uint8_t registrationsLeft = 11;

    // Firmware (FF 04), a 16-byte field.
    std::string version = "fs-sim 2.13";
    std::uint8_t isDebug = 0;

    // FF 09 answers the last one; FF 4C the one with the given ordinal number, from 1.
    std::vector<FsRegistration> registrations{FsRegistration{}};

    // OFD exchange state (FF 39) and documents without a ticket (FF 3F).
    std::uint8_t exchangeStatus = 0;
    std::uint8_t messageReadingState = 0;
    std::uint16_t messageCount = 0;
    std::uint32_t firstDocumentNumber = 0;
    FsDateTime firstDocumentDateTime{};
    std::uint16_t unconfirmedCount = 0;

    // Session parameters (FF 40); the session state is the status's.
    std::uint16_t sessionNumber = 0;
    std::uint16_t receiptNumber = 0;

    // Outbox for the OFD (FF 30, FF 31). Once the OFD's answer to it has been written whole
    // (FF 33), the message is delivered and the first of `outboxQueue` takes its place.
    std::vector<std::uint8_t> outbox;
    std::deque<std::vector<std::uint8_t>> outboxQueue;
    std::uint8_t outboxMaxBlock = 128;
    // Inbox of the OFD's answer (FF 32, FF 33): announced length and the bytes written so far.
    std::uint16_t inboxLength = 0;
    std::uint8_t inboxMaxBlock = 128;
    std::vector<std::uint8_t> inbox;

    // Stored documents by number (FF 3A), registration documents by registration number
    // (FF 0E), read in portions of at most `tlvPortion` bytes (FF 3B).
    std::map<std::uint32_t, FsStoredDocument> documents;
    std::map<std::uint8_t, std::vector<std::uint8_t>> registrationDocuments;
    std::size_t tlvPortion = 64;
    // The bytes FF 3B has still to give; `tlvReading` false once a read ended.
    bool tlvReading = false;
    std::vector<std::uint8_t> tlvPending;

    // Update file parts (FF 4E), by file type and part number.
    std::map<std::uint8_t, std::map<std::uint16_t, std::array<std::uint8_t, 128>>> updateParts;

    // Documents (FF 05 to FF 42): what the last builds received.
    std::uint8_t lastReportType = 0;
    FsReportRequest lastReport;
    std::uint8_t lastResetRequest = 0;
    // Everything after the password of the last correction receipt (FF 36 or FF 4A).
    std::vector<std::uint8_t> lastCorrection;
    // FF 0A answers, data bytes after the result byte, by document number; FF 3C tickets.
    std::map<std::uint32_t, std::vector<std::uint8_t>> foundDocuments;
    std::map<std::uint32_t, FsTicket> tickets;
};

}  // namespace sim
