#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/sim_fs_state.hpp"
#include "tests/sim/sim_marking_state.hpp"

namespace sim {

struct DeviceDate {
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint8_t year = 24;  // years since 2000
};

struct DeviceTime {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

struct FontInfo {
    std::uint16_t printWidth = 576;
    std::uint8_t symbolWidth = 12;
    std::uint8_t symbolHeight = 24;
};

struct FiscalizationRecord {
    std::uint32_t taxInspectorPassword = 0;
    std::uint64_t rnm = 0;  // 40 bits on the wire
    std::uint64_t inn = 0;  // 48 bits on the wire
    std::uint16_t sessionNumber = 0;
    DeviceDate date;
};

// The capability answer (0xF7).
struct WideModel {
    std::uint64_t flags = (1ULL << 23) | (1ULL << 28) | (1ULL << 36) | (1ULL << 37) | (1ULL << 43);
    std::uint8_t font1Width = 48;
    std::uint8_t font2Width = 32;
    std::uint8_t firstDrawLine = 1;
    std::uint8_t innDigitCount = 12;
    std::uint8_t rnmDigitCount = 10;
    std::uint8_t longRnmDigitCount = 16;
    std::uint8_t longSerialDigitCount = 20;
    std::uint32_t defaultTaxPassword = 0;
    std::uint32_t defaultAdminPassword = 30;
    std::uint8_t bluetoothTableNumber = 0;
    std::uint8_t taxFieldNumber = 0;
    std::uint16_t maxCmdLength = 256;
    std::uint8_t maxDrawLineWidth = 72;
    std::uint8_t maxDrawLineWidth512 = 64;
    std::uint16_t maxDrawLineCount512 = 1200;
    // The optional tail; the answer carries only the first `optionalCount` of them (0 to 5).
    std::array<std::uint8_t, 5> optional{18, 19, 0, 17, 17};  // FS, OFD, embedded, FFD table, field
    std::uint8_t optionalCount = 5;
};

// Everything the simulated device answers from. Tests change it through
// DeviceSimulator::updateState; command handlers see it under the simulator's lock.
struct DeviceState {
    // Identification (0xFC).
    std::uint8_t deviceType = 0;
    std::uint8_t deviceSubtype = 0;
    std::uint8_t protocolVersion = 1;
    std::uint8_t protocolSubversion = 2;
    std::uint8_t deviceModel = 5;
    std::uint8_t codePage = 0;
    std::string modelName = "SIM-01";  // device code page bytes

    WideModel wide;

    // Passwords the device accepts, each with the operator number it reports.
    std::map<std::uint32_t, std::uint8_t> passwords = [] {
        std::map<std::uint32_t, std::uint8_t> m;
        for (std::uint8_t i = 1; i <= 28; ++i) m[i] = i;
        m[29] = 29;
        m[30] = 30;
        return m;
    }();

    // Short and long status.
    std::uint16_t flags = 0x0000;
    std::uint8_t mode = 4;  // shift closed
    std::uint8_t submode = 0;
    std::uint16_t operationCount = 0;
    std::uint8_t batteryByte = 0xFF;
    std::uint8_t powerByte = 0xD8;
    std::uint8_t fmResultCode = 0;
    std::uint8_t eklzResultCode = 0;
    std::array<std::uint8_t, 3> shortReserved{0, 0, 0};
    std::optional<std::uint8_t> shortStatusTail;  // the optional 15th byte
    // (mode, submode) pairs that the next short status requests answer with, one each, before
    // the state's own: a device that prints, runs out of paper or recovers in scripted steps.
    std::deque<std::pair<std::uint8_t, std::uint8_t>> statusScript;

    std::string firmwareVersion = "15";  // two bytes, shown as 1.5
    std::uint16_t firmwareBuild = 1234;
    DeviceDate firmwareDate{15, 3, 24};
    std::uint8_t logicalNumber = 1;
    std::uint16_t documentNumber = 0;
    std::uint8_t portNumber = 0;
    std::string fmFirmwareVersion = "15";
    std::uint16_t fmFirmwareBuild = 1234;
    DeviceDate fmFirmwareDate{15, 3, 24};
    DeviceDate date{1, 2, 25};
    DeviceTime time{12, 30, 45};
    std::uint8_t fmFlags = 0;
    std::uint64_t serialNumber = 0x0000'0012'3456'789AULL;  // 48 bits
    std::uint16_t sessionNumber = 0;
    std::uint16_t freeRecordInFm = 2000;
    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistrations = 16;
    std::uint64_t inn = 0xFFFF'FFFF'FFFFULL;  // 48 bits; all set means not assigned
    std::uint8_t extraByte1 = 0;
    std::uint8_t extraByte2 = 0;

    // Printer status (0xD1).
    std::uint64_t printerStatus = 0;
    std::uint8_t printerState = 0x01;  // bit 0 set: not printing

    // Result code texts of the device (0x6B) and the last non-zero result it answered.
    std::map<std::uint8_t, std::string> errorTexts{
        {0x00, "No errors"},
        {0x33, "Invalid command parameters"},
        {0x37, "Command not supported"},
        {0x4F, "Invalid password"},
        {0x50, "Printing previous command"},
        {0x7E, "Invalid command length"},
    };
    std::uint8_t lastError = 0;
    // As a real device does: every answer, a success too, replaces the last error (else only
    // failures do).
    bool lastErrorFollowsEveryAnswer = false;

    std::uint32_t bootloaderVersion = 0x00010203;
    std::uint32_t pingTimeMs = 12;
    std::array<std::uint64_t, 4> nonResettableAmounts{0, 0, 0, 0};
    // None: the device does not know the font request (0x26).
    std::vector<FontInfo> fonts{FontInfo{576, 12, 24}, FontInfo{576, 8, 16}};
    std::vector<FiscalizationRecord> fiscalizations;

    // Printing (0x13): how often the device has sounded its beeper.
    std::uint32_t beepCount = 0;
    // A test run (0x19) goes on until it is interrupted (0x2B).
    bool testRunning = false;

    // The link's plain transfer switch (0xFE 0x05 / 0xFE 0x06, protocol V1 only). Reset by every
    // new connection, as the driver's side is.
    bool plainTransfer = false;

    // Fiscal storage: status, registrations, OFD exchange, stored documents.
    FsState fs;

    // Printing and graphics: what the printer did, in order, one short text per command
    // ("cut 1", "line 2 abc"), and what its buffers hold.
    std::vector<std::string> printerEvents;
    std::uint16_t lastDocumentNumber = 0;  // the number the last document header got
    std::map<std::uint16_t, std::vector<std::uint8_t>> graphicsLines;     // 0xC4, by line
    std::map<std::uint16_t, std::vector<std::uint8_t>> graphics512Lines;  // 0x4E, by line
    std::map<std::uint8_t, std::vector<std::uint8_t>> uploadedBlocks;     // 0xDD, by block
    // What 0xDE answers after the operator number: nothing, or 5 bytes and two 16-bit words.
    std::vector<std::uint8_t> barcode2DTail;

    // Service: the print buffer (FE 02) as {marker, text} records of printBufferLineLength bytes.
    std::uint8_t printBufferLineLength = 33;
    std::vector<std::pair<std::uint8_t, std::string>> printBuffer;
    std::map<std::uint8_t, std::vector<std::uint8_t>> customGlyphs;  // FE 03, as received
    std::uint32_t customFontResets = 0;                              // FE 0A
    bool blockingMode = false;
    std::uint32_t rebootCount = 0;
    bool dfuMode = false;
    std::string factorySerial;
    // Memory dumps (0x01, 0x02): the blocks of each device code, and the dump in progress.
    std::map<std::uint8_t, std::vector<std::vector<std::uint8_t>>> dumpBlocks;
    std::optional<std::uint8_t> dumpDevice;
    std::uint16_t dumpNextBlock = 0;
    // Port: {baud rate code, timeout code} (0x14, 0x15).
    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> exchangeOptions{{0, {6, 150}}};
    std::map<std::uint16_t, std::uint64_t> cashRegisters;      // 0x1A; absent: 0
    std::map<std::uint8_t, std::uint16_t> operationRegisters;  // 0x1B; absent: 0
    std::uint32_t techResetCount = 0;

    // Receipts (0x80 to 0x8E, 0x50, 0x51 and the fiscal-storage forms FF 45, FF 46, FF 0C,
    // FF 4D). Sums in hundredths.
    bool receiptOpen = false;
    // 0 sale, 1 buy, 2 return of sale, 3 return of buy.
    std::uint8_t receiptType = 0;
    std::uint64_t receiptTotal = 0;
    // The operator who opened the receipt; only that operator may cancel it. 0 (a receipt a
    // test opened by setting receiptOpen): anyone may.
    std::uint8_t receiptOperator = 0;
    std::uint64_t cashInDrawer = 0;
    // The last fiscal document made, and the mark the next FF 45 answers with.
    std::uint32_t receiptFdNumber = 0;
    std::uint32_t receiptFiscalMark = 0xFFFFFFFF;
    // TLV blocks of FF 0C and FF 4D, in arrival order.
    std::vector<std::vector<std::uint8_t>> documentTlvs;
    std::vector<std::vector<std::uint8_t>> operationTlvs;

    // Shifts, reports and the fiscal memory. The session is open while `mode` is 2; a daily
    // report with clearing closes it, counts `sessionNumber` on and records it in the range.
    std::vector<std::uint8_t> printedReports;  // command codes of the reports printed, in order
    std::uint8_t zReportsInBuffer = 0;
    std::string serialNumberText;  // what 0x60 wrote, without its zero padding
    bool fmInitialized = false;
    std::array<std::array<std::uint64_t, 4>, 2> fmSums{};  // by sum type 0 and 1
    std::uint8_t lastFmRecordType = 0;
    DeviceDate lastFmRecordDate;
    DeviceDate fmFirstSessionDate;
    DeviceDate fmLastSessionDate;
    std::uint16_t fmFirstSession = 0;
    std::uint16_t fmLastSession = 0;
    std::uint32_t fullReportsInterrupted = 0;

    // Settings tables, by table number; rows and fields count from 1. Values not written yet
    // read as zero bytes.
    struct TableField {
        std::string name;
        std::uint8_t type = 0;  // 1 text, 0 number
        std::uint8_t size = 1;
        std::uint64_t minValue = 0;
        std::uint64_t maxValue = 0;
        bool locked = false;  // writes answer 122 (field not edited)
    };
    // `count` one-byte number fields (0 to 255) named "Field 1", "Field 2", ...
    static std::vector<TableField> numberFields(std::uint8_t count);
    struct SettingsTable {
        std::string name;
        std::uint16_t rowCount = 1;
        std::vector<TableField> fields;
        std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> values;
    };
    std::map<std::uint8_t, SettingsTable> tables{
        {1,
         {"Cash register mode",
          1,
          {{"Automatic cash drawer", 0, 1, 0, 1},
           {"Session length, minutes", 0, 2, 1, 1440},
           {"Cashier name", 1, 10, 0, 0},
           {"Store number", 0, 4, 0, 0xFFFFFFFF}},
          {{{1, 2}, {0xA0, 0x05}}}}},  // 1440 minutes, inside the field's range
        {2,
         {"Cashiers",
          3,
          {{"Password", 0, 4, 0, 99999999}, {"Name", 1, 21, 0, 0}},
          // Row 1: password 1, name "Кассир 1" in cp1251, zero-padded to the field.
          {{{1, 1}, {0x01, 0x00, 0x00, 0x00}},
           {{1, 2}, {0xCA, 0xE0, 0xF1, 0xF1, 0xE8, 0xF0, 0x20, 0x31, 0, 0, 0,
                     0,    0,    0,    0,    0,    0,    0,    0,    0, 0}}}}},
        // Row 1, field 7: a device function switch; field 12: the contacts kept off the
        // receipt (bit 3 the buyer's, bit 4 the sender's).
        {17, {"Regional settings", 1, numberFields(12), {}}},
        // What the driver that last opened the day wrote about itself.
        {25, {"Driver", 1, {{"Driver information", 1, 64, 0, 0}}, {}}},
    };
    std::uint8_t pointPosition = 1;
    std::uint32_t tableInitializations = 0;
    std::uint32_t generalClearings = 0;
    std::optional<DeviceDate> pendingDate;  // 0x22 waits for its confirmation by 0x23
    std::uint32_t serviceCenterPassword = 555;

    // Marking codes and their notifications; online payments and tokens.
    MarkingState marking;
    OnlinePaymentState payment;
};

inline std::vector<DeviceState::TableField> DeviceState::numberFields(std::uint8_t count) {
    std::vector<TableField> fields;
    for (unsigned n = 1; n <= count; ++n) {
        fields.push_back({"Field " + std::to_string(n), 0, 1, 0, 0xFF});
    }
    return fields;
}

// Table 1 grown to field 50, as devices of model kind 1 have it; field 50 not 0 keeps the
// buyer's and the sender's contacts off the receipt.
inline void addModeTableFieldsTo50(DeviceState& s) {
    auto& fields = s.tables.at(1).fields;
    const auto all = DeviceState::numberFields(50);
    for (std::size_t n = fields.size(); n < all.size(); ++n) fields.push_back(all[n]);
}

}  // namespace sim
