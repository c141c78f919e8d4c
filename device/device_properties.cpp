/*
 * Reads what a device says about itself once and answers later questions from the cached copy.
 * load fetches the wide model, the model, the long status and the fonts, setting a bit in
 * cachedMask after each, and then the identifier. A command the device does not support is
 * replaced by built-in values. Another error ends the load but keeps the finished steps, so the
 * next call resumes at the one that failed. The model kind and the swap mode are worked out from
 * the cached answers on request.
 */
#include "device/device_properties.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>

#include "commands/default_settings.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/logger.hpp"
#include "messages/format_message.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// The device's unique identifier.
constexpr TableCell kUinCell{23, 1, 11};

// Firmware after this moment (2018-03-22 21:00 UTC) reports bit 26 the right way round.
constexpr std::int64_t kSwapBytesFixedAfter = 1521752399;

// The two lists share no number, so their order of lookup in getModelKind does not matter. A
// number added to one must stay out of the other to keep it so.
constexpr std::uint8_t kKindOneModels[] = {16, 19, 20, 21, 27, 28, 29, 30, 32, 33, 34,
                                           35, 36, 37, 38, 39, 40, 41, 42, 45, 46};
constexpr std::uint8_t kClassicModels[] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  14,  15, 17, 18,
    22,  23,  24,  25,  26,  31,  43,  44,  47,  50,  51,  52,  53,  54,  55, 56, 57,
    150, 151, 200, 238, 239, 240, 243, 244, 248, 249, 250, 251, 252, 254, 255};

// The length is deduced from the array, so the lists can grow without a count to maintain.
template <std::size_t N>
bool contains(const std::uint8_t (&set)[N], std::uint8_t value) {
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// 0 takes the answer, 55 the fallback; anything else ends the load.
bool answered(const BaseResponse& r) {
    if (r.error == 0) return true;
    if (r.error == result::kCommandNotSupported) return false;
    r.throwOnError();
    return false;
}

std::shared_ptr<spdlog::logger> propertiesLogger(const DeviceProperties* self) {
    auto logger = linkwork::getLogger(linkwork::objectLoggerName("DeviceProperties", self));
    logger->set_level(spdlog::level::debug);
    return logger;
}

}  // namespace

// True when all bits of the mask are set, not just some. It takes the mutex itself, so load tests
// cachedMask directly once it holds the lock.
bool DeviceProperties::isCached(std::uint32_t mask) const {
    std::lock_guard lock(mutex);
    return (cachedMask & mask) == mask;
}

void DeviceProperties::load(KorvelFiscalPrinter& device) {
    // Spares an already loaded object the wait for the protocol lock.
    if (isCached(kAllCached)) return;
    // Protocol lock first, then the properties: the order of every other path.
    ScopedPasswordLock guard(device.getNative(),
                             static_cast<std::uint32_t>(device.getSysAdminPassword()));
    std::lock_guard lock(mutex);
    // Another thread may have finished the load while this one waited for the locks.
    if (cachedMask == kAllCached) return;
    // The wide model has to come first: loadFonts fills in font widths missing from it, and a
    // later assignment would overwrite them.
    if ((cachedMask & kWideModelCached) == 0) loadWideModel(device);
    if ((cachedMask & kModelCached) == 0) loadModel(device);
    if ((cachedMask & kLongStatusCached) == 0) loadLongStatus(device);
    if ((cachedMask & kFontsCached) == 0) loadFonts(device);
    logLoaded();
    // Needs the flags and the model read above. It logs a failed read instead of passing it on, so
    // a device without a readable identifier still counts as fully loaded and is not asked again.
    loadIdentifier(device);
    cachedMask = kAllCached;
}

void DeviceProperties::loadWideModel(KorvelFiscalPrinter& device) {
    auto r = device.getNative().getDeviceModelWide();
    if (!answered(r)) {
        // A fresh answer keeps the refusal's error code out of the cache; fields not set below
        // have the type's defaults.
        r = GetDeviceModelWideCommandFields{};
        r.flags = 0x6C200740A05AULL;
        r.font1Width = 12;
        r.font2Width = 24;
        r.firstDrawLine = 1;
        r.innDigitCount = 12;
        r.rnmDigitCount = 16;
        r.defaultTaxPassword = settings::taxPassword();
        r.defaultAdminPassword = settings::sysAdminPassword();
        r.taxFieldNumber = 6;
        r.maxCmdLength = 255;
        r.maxDrawLineWidth = 64;
        r.maxDrawLineWidth512 = 64;
        r.maxDrawLineCount512 = 950;
        r.FsTableNmb = 18;
        r.OfdTableNmb = 19;
    }
    wide = r;
    // Set after the assignment, so an exception from answered leaves the step to be repeated.
    cachedMask |= kWideModelCached;
}

void DeviceProperties::loadModel(KorvelFiscalPrinter& device) {
    auto r = device.getNative().getDeviceModel();
    if (!answered(r)) {
        r = GetDeviceModelCommandFields{};
        r.protocolVersion = 1;
        r.protocolSubversion = 14;
        r.name = "unknown";
    }
    // Converted before the answer is moved away below. modelAnswer keeps the name in the device's
    // own encoding, `name` holds it in UTF-8.
    name = cp1251ToUtf8(r.name);
    modelAnswer = std::move(r);
    cachedMask |= kModelCached;
}

void DeviceProperties::loadLongStatus(KorvelFiscalPrinter& device) {
    auto r = device.getNative().readLongStatus();
    if (!answered(r)) {
        r = ReadLongStatusCommandFields{};
        // As 1 January 2020 this lies after kSwapBytesFixedAfter, so getSwapBytesMode takes bit 26
        // as reported.
        r.firmwareDate = {1, 1, 20};
    }
    firmwareDate = dmyToTime(r.firmwareDate);
    cachedMask |= kLongStatusCached;
}

void DeviceProperties::loadFonts(KorvelFiscalPrinter& device) {
    // Collected apart and moved into `fonts` at the end, so an error halfway does not leave a
    // partial list there.
    std::vector<FontInfo> loaded;
    auto readFont = [&](std::uint8_t number, const FontInfo& fallback, std::uint8_t& count) {
        const auto r = device.getNative().readFontParametrs(number);
        if (answered(r)) {
            loaded.push_back(FontInfo{r.printWidth, r.symbolWidth, r.symbolHeight});
            count = r.fontCount;
        } else {
            // A refused font still gets an entry. This keeps font n at index n - 1, which
            // alignText relies on.
            loaded.push_back(fallback);
            count = 2;
        }
    };
    std::uint8_t fontCount = 0;
    // The answer for font 1 says how many fonts there are; the counts in later answers are
    // ignored. If the command is not supported, two fonts are assumed.
    readFont(1, FontInfo{504, 12, 16}, fontCount);
    // A width the wide model already gave is kept. Entry 0 exists here, because readFont either
    // adds one or throws.
    if (wide.font1Width == 0) wide.font1Width = loaded[0].charWidth;
    // The counter is wider than the count: an eight-bit one would wrap from 255 to 0 and never end
    // the loop for 255 fonts.
    for (unsigned n = 2; n <= fontCount; ++n) {
        std::uint8_t ignored = 0;
        readFont(static_cast<std::uint8_t>(n), FontInfo{504, 22, 22}, ignored);
    }
    // The size test covers a device that reports a single font.
    if (wide.font2Width == 0 && loaded.size() >= 2) wide.font2Width = loaded[1].charWidth;
    fonts = std::move(loaded);
    cachedMask |= kFontsCached;
}

void DeviceProperties::loadIdentifier(KorvelFiscalPrinter& device) {
    const auto logger = propertiesLogger(this);
    // With this bit set the flag is cleared without asking the device. A device of kind 1 by its
    // model number is not asked either and keeps the flag's present value.
    if (flagBit23()) {
        isUMFlag = false;
    } else if (getModelKind() != 1) {
        try {
            const std::string text = device.readTableString(
                kUinCell.table, kUinCell.row, kUinCell.field, DeviceContext::kSysAdmin);
            // Assigned after the read has succeeded, so a failure leaves the earlier identifier
            // and flag in place.
            UIN = text;
            logger->info("UIN: {}", UIN);
            isUMFlag = isUM(UIN);
        } catch (const Exception& e) {
            logger->error("unable to get UIN: {}", e.what());
        } catch (...) {
            logger->error("unable to get UIN: unknown error");
        }
    }
    logger->debug("isUM: {}", isUMFlag);
}

// Reads the fields without locking, since load calls it with the mutex held.
void DeviceProperties::logLoaded() const {
    const auto logger = propertiesLogger(this);
    logger->debug("device properties cached");
    logger->debug("name: {}", name);
    logger->debug("flags: {}", wide.flags);
    logger->debug("font1Width: {}", wide.font1Width);
    logger->debug("font2Width: {}", wide.font2Width);
    logger->debug("firstDrawLine: {}", wide.firstDrawLine);
    logger->debug("innDigitCount: {}", wide.innDigitCount);
    logger->debug("rnmDigitCount: {}", wide.rnmDigitCount);
    logger->debug("longRnmDigitCount: {}", wide.longRnmDigitCount);
    logger->debug("longSerialDigitCount: {}", wide.longSerialDigitCount);
    logger->debug("bluetoothTableNumber: {}", wide.bluetoothTableNumber);
    logger->debug("taxFieldNumber: {}", wide.taxFieldNumber);
    logger->debug("maxCmdLength: {}", wide.maxCmdLength);
    logger->debug("maxDrawLineWidth: {}", wide.maxDrawLineWidth);
    logger->debug("maxDrawLineWidth512: {}", wide.maxDrawLineWidth512);
    logger->debug("maxDrawLineCount512: {}", wide.maxDrawLineCount512);
    logger->debug("FsTableNmb: {}", wide.FsTableNmb);
    logger->debug("OfdTableNmb: {}", wide.OfdTableNmb);
    logger->debug("embeddedTableNmb: {}", wide.embeddedTableNmb);
    logger->debug("FFDVersionTableNumber: {}", wide.FFDVersionTableNumber);
    logger->debug("FFDVersionFieldNumber: {}", wide.FFDVersionFieldNumber);
    logger->debug("fonts: {}", fonts.size());
}

// Flag bit 23 outweighs the model number. Without it, model 16 gives 1, model 17 gives 0, and 13,
// which is in neither list, gives 2.
int DeviceProperties::getModelKind() const {
    if (flagBit23()) return 1;
    if (contains(kKindOneModels, getModel())) return 1;
    if (contains(kClassicModels, getModel())) return 0;
    return 2;
}

bool DeviceProperties::getSwapBytesMode() const {
    const bool bit26 = flagBit(26);
    // Firmware dated exactly at the limit still counts as old. For kinds 0 and 2 with such
    // firmware the bit is inverted, so a set bit gives false.
    if (getModelKind() == 1 || firmwareDate > kSwapBytesFixedAfter) return bit26;
    const auto logger = linkwork::getLogger(linkwork::objectLoggerName("DeviceProperties", this));
    logger->info(formatMessage(15, getLanguage(), "b26: ?????????????? ????? ??? ?????? ??????"));
    return !bit26;
}

bool DeviceProperties::isUM(const std::string& identifier) {
    // Compares text, so leading zeros matter: "0015" matches by its first three characters, "15"
    // is too short. An empty identifier gives false.
    if (identifier.size() < 3) return false;
    const std::string prefix = identifier.substr(0, 3);
    return prefix == "101" || prefix == "001" || prefix == "002" || prefix == "801" ||
           prefix == "802";
}

}  // namespace vestra
