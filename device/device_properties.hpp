#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
    static constexpr std::uint32_t kWideModelCached = 1;
    static constexpr std::uint32_t kModelCached = 2;
    static constexpr std::uint32_t kLongStatusCached = 4;
    static constexpr std::uint32_t kFontsCached = 8;
    static constexpr std::uint32_t kAllCached = 15;

    // Loads what is not cached yet. A command answering other than 0 or 55 ("not supported",
    // which puts built-in fallback answers in place) throws BadCommandResultException; the
    // steps done before it stay cached.
    void load(KorvelFiscalPrinter& device);
    bool isCached(std::uint32_t mask) const;

    std::uint64_t getFlags() const { return flags; }
    std::uint8_t getFont1Width() const { return font1Width; }
    std::uint8_t getFont2Width() const { return font2Width; }
    std::uint8_t getFirstDrawLine() const { return firstDrawLine; }
    std::uint8_t getInnDigitCount() const { return innDigitCount; }
    std::uint8_t getRnmDigitCount() const { return rnmDigitCount; }
    std::uint8_t getLongRnmDigitCount() const { return longRnmDigitCount; }
    std::uint8_t getLongSerialDigitCount() const { return longSerialDigitCount; }
    std::uint32_t getDefaultTaxPassword() const { return defaultTaxPassword; }
    std::uint32_t getDefaultAdminPassword() const { return defaultAdminPassword; }
    std::uint8_t getBluetoothTableNumber() const { return bluetoothTableNumber; }
    std::uint8_t getTaxFieldNumber() const { return taxFieldNumber; }
    std::uint16_t getMaxCmdLength() const { return maxCmdLength; }
    std::uint8_t getMaxDrawLineWidth() const { return maxDrawLineWidth; }
    std::uint8_t getMaxDrawLineWidth512() const { return maxDrawLineWidth512; }
    std::uint16_t getMaxDrawLineCount512() const { return maxDrawLineCount512; }
    std::uint8_t getFsTableNmb() const { return FsTableNmb; }
    std::uint8_t getOfdTableNmb() const { return OfdTableNmb; }
    // 24 when the device names none.
    std::uint8_t getEmbeddedTableNmb() const {
        return embeddedTableNmb == 0 ? 24 : embeddedTableNmb;
    }
    std::uint8_t getFFDVersionTableNumber() const { return FFDVersionTableNumber; }
    std::uint8_t getFFDVersionFieldNumber() const { return FFDVersionFieldNumber; }
    const std::vector<FontInfo>& getFonts() const { return fonts; }
    std::size_t getFontCount() const { return fonts.size(); }

    std::uint8_t getDeviceType() const { return deviceType; }
    std::uint8_t getDeviceSubtype() const { return deviceSubtype; }
    std::uint8_t getProtocolVersion() const { return protocolVersion; }
    std::uint8_t getProtocolSubversion() const { return protocolSubversion; }
    std::uint8_t getModel() const { return model; }
    std::uint8_t getCodePage() const { return codePage; }
    // UTF-8.
    const std::string& getName() const { return name; }
    std::int64_t getFirmwareDate() const { return firmwareDate; }
    const std::string& getUIN() const { return UIN; }
    bool getIsUM() const { return isUMFlag; }

    bool flagBit(unsigned bit) const { return ((flags >> bit) & 1) != 0; }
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
    std::uint8_t deviceType = 0;
    std::int64_t firmwareDate = 0;
    std::uint8_t deviceSubtype = 0;
    std::uint8_t protocolVersion = 0;
    std::uint8_t protocolSubversion = 0;
    std::uint8_t model = 0;
    std::uint8_t codePage = 0;
    std::string name;
    std::uint64_t flags = 0;
    std::uint8_t font1Width = 0;
    std::uint8_t font2Width = 0;
    std::uint8_t firstDrawLine = 0;
    std::uint8_t innDigitCount = 0;
    std::uint8_t rnmDigitCount = 0;
    std::uint8_t longRnmDigitCount = 0;
    std::uint8_t longSerialDigitCount = 0;
    std::uint32_t defaultTaxPassword = 0;
    std::uint32_t defaultAdminPassword = 0;
    std::uint8_t bluetoothTableNumber = 0;
    std::uint8_t taxFieldNumber = 0;
    std::uint16_t maxCmdLength = 0;
    std::uint8_t maxDrawLineWidth = 0;
    std::uint8_t maxDrawLineWidth512 = 0;
    std::uint16_t maxDrawLineCount512 = 0;
    std::uint8_t FsTableNmb = 0;
    std::uint8_t OfdTableNmb = 0;
    std::uint8_t embeddedTableNmb = 0;
    std::uint8_t FFDVersionTableNumber = 0;
    std::uint8_t FFDVersionFieldNumber = 0;
    std::string UIN;
    bool isUMFlag = false;
};

}  // namespace vestra
