#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "commands/status_commands.hpp"

namespace vestra {

class KorvelFiscalPrinter;

// Metrics of one device font.
struct FontInfo {
    std::uint16_t printWidth = 0;  // dots
    std::uint8_t charWidth = 0;
    std::uint8_t charHeight = 0;

    // Whole characters per line; 0 when the character width is 0.
    std::uint32_t getCharsPerLine() const { return charWidth == 0 ? 0 : printWidth / charWidth; }
};

// What a device says about itself, read once per device object by load and kept: the wide
// model answer (F7), the model answer (FC), the long status (11) and the fonts (26), and the
// device's unique identifier.
//
// Lock order: load takes the protocol lock (through a password guard) before the properties'
// own mutex, the order every other path uses, so a first load on one thread and a serialiser
// asking for properties on another cannot wait on each other. Getters read without the mutex:
// the fields are written only during the first load, and callers reach them through the device
// object's getDeviceProperties, which loads first.
class DeviceProperties {
  public:
    // The bits of the answers held, one for each load step.
    enum : std::uint32_t {
        kWideModelCached = 1,
        kModelCached = 2,
        kLongStatusCached = 4,
        kFontsCached = 8,
        kAllCached = kWideModelCached | kModelCached | kLongStatusCached | kFontsCached
    };

    // Loads what is not cached yet. A command answering other than 0 or 55 ("not supported",
    // which puts built-in fallback answers in place) throws BadCommandResultException; the
    // steps done before it stay cached.
    void load(KorvelFiscalPrinter& device);
    bool isCached(std::uint32_t mask) const;

    std::uint64_t getFlags() const { return wide.flags; }
    std::uint8_t getFont1Width() const { return wide.font1Width; }
    std::uint8_t getFont2Width() const { return wide.font2Width; }
    std::uint8_t getFirstDrawLine() const { return wide.firstDrawLine; }
    std::uint8_t getInnDigitCount() const { return wide.innDigitCount; }
    std::uint8_t getRnmDigitCount() const { return wide.rnmDigitCount; }
    std::uint8_t getLongRnmDigitCount() const { return wide.longRnmDigitCount; }
    std::uint8_t getLongSerialDigitCount() const { return wide.longSerialDigitCount; }
    std::uint32_t getDefaultTaxPassword() const { return wide.defaultTaxPassword; }
    std::uint32_t getDefaultAdminPassword() const { return wide.defaultAdminPassword; }
    std::uint8_t getBluetoothTableNumber() const { return wide.bluetoothTableNumber; }
    std::uint8_t getTaxFieldNumber() const { return wide.taxFieldNumber; }
    std::uint16_t getMaxCmdLength() const { return wide.maxCmdLength; }
    std::uint8_t getMaxDrawLineWidth() const { return wide.maxDrawLineWidth; }
    std::uint8_t getMaxDrawLineWidth512() const { return wide.maxDrawLineWidth512; }
    std::uint16_t getMaxDrawLineCount512() const { return wide.maxDrawLineCount512; }
    std::uint8_t getFsTableNmb() const { return wide.FsTableNmb; }
    std::uint8_t getOfdTableNmb() const { return wide.OfdTableNmb; }
    // 24 when the device names none.
    std::uint8_t getEmbeddedTableNmb() const {
        return wide.embeddedTableNmb == 0 ? 24 : wide.embeddedTableNmb;
    }
    std::uint8_t getFFDVersionTableNumber() const { return wide.FFDVersionTableNumber; }
    std::uint8_t getFFDVersionFieldNumber() const { return wide.FFDVersionFieldNumber; }
    const std::vector<FontInfo>& getFonts() const { return fonts; }
    std::size_t getFontCount() const { return fonts.size(); }

    std::uint8_t getDeviceType() const { return modelAnswer.deviceType; }
    std::uint8_t getDeviceSubtype() const { return modelAnswer.deviceSubtype; }
    std::uint8_t getProtocolVersion() const { return modelAnswer.protocolVersion; }
    std::uint8_t getProtocolSubversion() const { return modelAnswer.protocolSubversion; }
    std::uint8_t getModel() const { return modelAnswer.deviceModel; }
    std::uint8_t getCodePage() const { return modelAnswer.codePage; }
    // UTF-8.
    const std::string& getName() const { return name; }
    std::int64_t getFirmwareDate() const { return firmwareDate; }
    const std::string& getUIN() const { return UIN; }
    bool getIsUM() const { return isUMFlag; }

    bool flagBit(unsigned bit) const { return ((wide.flags >> bit) & 1) != 0; }
    bool flagBit23() const { return flagBit(23); }
    bool flagBit36() const { return flagBit(36); }
    bool flagBit37() const { return flagBit(37); }
    bool supportsGraphics512() const { return flagBit(42); }
    bool flagBit43() const { return flagBit(43); }
    bool isEoDSupported() const { return flagBit(44); }

    // 1 for the kind of devices that speak the marking protocol natively, 0 for the classic
    // models, 2 for any other.
    int getModelKind() const;
    // Bit 26, inverted on classic models with firmware older than 2018-03-22 21:00 UTC.
    bool getSwapBytesMode() const;
    // Whether the identifier begins with one of the prefixes of such devices.
    static bool isUM(const std::string& identifier);

  private:
    void loadWideModel(KorvelFiscalPrinter& device);
    void loadModel(KorvelFiscalPrinter& device);
    void loadLongStatus(KorvelFiscalPrinter& device);
    void loadFonts(KorvelFiscalPrinter& device);
    void loadIdentifier(KorvelFiscalPrinter& device);
    void logLoaded() const;

    std::uint32_t cachedMask = 0;
    mutable std::recursive_mutex mutex;
    std::vector<FontInfo> fonts;
    // The answers as the device gave them, or their fallbacks; the fonts' widths stand in for
    // font widths the wide answer leaves at 0.
    GetDeviceModelWideCommandFields wide;
    GetDeviceModelCommandFields modelAnswer;
    // The model answer's name, converted from the device code page.
    std::string name;
    std::int64_t firmwareDate = 0;
    std::string UIN;
    bool isUMFlag = false;
};

}  // namespace vestra
