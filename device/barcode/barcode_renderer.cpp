/*
 * Turns a one-dimensional barcode into print commands: the text line, if wanted, and one raster
 * line holding the bars. The bars are taken from the barcode as packed bits, placed in a zeroed
 * line of the device's full width according to the alignment, and mirrored within each byte unless
 * reverseBytes is set. Commands gather in a local list in printing order and move to the inherited
 * `commands` at the very end, so a check that throws halfway leaves that list alone.
 */
#include "device/barcode/barcode_renderer.hpp"

#include <spdlog/logger.h>

#include <limits>

#include "commands/device_context.hpp"
#include "commands/graphics_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/printing_commands.hpp"
#include "device/device_properties.hpp"
#include "linkwork/logger.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::barcodes {

namespace {

constexpr std::uint8_t kPrintFlags = 2;

// Mirrors a byte by swapping its halves, then the pairs in each half, then the bits in each pair:
// 0x01 becomes 0x10, 0x40 and at last 0x80.
std::uint8_t reversedBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

BarcodeRenderer::BarcodeRenderer(DeviceContext& device)
    : InContextRenderer(device),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("BarcodeRenderer", this))) {
    logger_->set_level(spdlog::level::debug);
}

void BarcodeRenderer::render(Barcode1D& barcode) {
    logger_->debug("rendering 1D barcode");
    logger_->debug("data: {}", barcode.data);
    logger_->debug("type: {}", barcode.type);
    logger_->debug("reverseBytes: {}", barcode.reverseBytes);
    // Log arguments are evaluated whatever the log level, so a changed barcode is encoded here.
    // Data that zint refuses or an unknown type therefore throws before the checks below.
    logger_->debug("height: {}", barcode.height());
    logger_->debug("width: {}", barcode.width());
    logger_->debug("scale: {}", barcode.scale);
    logger_->debug("linesHeight: {}", barcode.linesHeight);
    logger_->debug("scaledWidth: {}", barcode.scaledWidth());
    logger_->debug("text position: {}", barcode.textPosition);
    logger_->debug("text font: {}", barcode.textFont);

    // An unknown alignment would print blank lines and still report success.
    if (barcode.alignment < BasicBarcode::kCentre || barcode.alignment > BasicBarcode::kRight) {
        throw OutOfRangeException("barcode alignment must be 0, 1 or 2");
    }
    // The command takes 16 bits, and the cast further down would turn 65536 into 0.
    if (barcode.linesHeight < 0 ||
        barcode.linesHeight > std::numeric_limits<std::uint16_t>::max()) {
        throw OutOfRangeException("barcode lines height out of range");
    }
    const std::int32_t position = barcode.textPosition;
    std::string text;
    if (position != BasicBarcode::kNoText) {
        // Tested before the cast to eight bits, which would make font 257 into font 1. Without
        // text the font is not used and its value does not matter.
        if (barcode.textFont == 0 || barcode.textFont > std::numeric_limits<std::uint8_t>::max()) {
            throw OutOfRangeException("unknown font");
        }
        // alignText pads the text to the full line of the font. It throws when the text is longer
        // than that line or the device has no such font.
        text = NativeFiscalPrinter::deviceText(
            device.alignText(barcode.data, DeviceContext::kAlignCenter,
                             static_cast<std::uint8_t>(barcode.textFont)),
            "barcode text");
    }
    const auto font = static_cast<std::uint8_t>(barcode.textFont);
    const std::uint32_t password = static_cast<std::uint32_t>(device.getCurrentPassword());
    std::vector<std::unique_ptr<BaseCommand>> collected;
    // May run twice, for text above and below, so the text is passed without being moved from.
    auto addText = [&] {
        collected.push_back(
            std::make_unique<PrintBasicLineWithFontCommand>(password, kPrintFlags, font, text));
    };
    if (position == BasicBarcode::kTextAbove || position == BasicBarcode::kTextAboveAndBelow) {
        addText();
    }

    const auto plain = barcode.rowBits();
    logger_->debug("plainData: {}", bytesToHex(plain));
    const std::size_t lineWidth = device.getDeviceProperties().getMaxDrawLineWidth();
    // Checked before the scaled bars are made: their size grows with the scale.
    if (barcode.scale == 0) throw OutOfRangeException("barcode scale <= 0");
    // Dividing the line width, rather than multiplying the data size, cannot overflow for a huge
    // scale. With a 64-byte line and scale 3, 21 bytes pass and 22 do not.
    if (plain.size() > lineWidth / barcode.scale) {
        throw OutOfRangeException("Barcode data does not fit in receipt width");
    }
    const auto scaled = barcode.scaledBits();
    logger_->debug("scaledData: {}", bytesToHex(scaled));

    std::vector<std::uint8_t> line(lineWidth, 0);
    // Counts real modules without the unused bits of the last byte, so that centring is exact. 95
    // modules at scale 2 take 190 dots; a 64-byte line leaves 322 free and centred bars start at
    // dot 161. The size check above keeps the subtraction from going below zero.
    const std::uint64_t bits = barcode.scaledWidth();
    const std::uint64_t free = 8 * lineWidth - bits;
    const std::uint64_t start = barcode.alignment == BasicBarcode::kCentre ? free / 2
                                : barcode.alignment == BasicBarcode::kLeft ? 0
                                                                           : free;
    // Copied dot by dot because the start need not fall on a byte border: dot 161 is mask 0x40 of
    // byte 20.
    for (std::uint64_t i = 0; i < bits; ++i) {
        if (((scaled[i / 8] >> (7 - i % 8)) & 1) != 0) {
            const std::uint64_t dot = start + i;
            line[dot / 8] |= static_cast<std::uint8_t>(0x80u >> (dot % 8));
        }
    }
    logger_->debug("alignedData: {}", bytesToHex(line));
    // Has to follow the placement, which counts dots from the most significant bit. The order of
    // the bytes in the line stays the same.
    if (!barcode.reverseBytes) {
        for (auto& b : line) b = reversedBits(b);
        logger_->debug("swappedScaledData: {}", bytesToHex(line));
    }
    collected.push_back(std::make_unique<PrintBarcodeLineCommand>(
        password, static_cast<std::uint16_t>(barcode.linesHeight), kPrintFlags, std::move(line)));
    if (position == BasicBarcode::kTextBelow || position == BasicBarcode::kTextAboveAndBelow) {
        addText();
    }
    for (auto& c : collected) commands.push_back(std::move(c));
}

}  // namespace vestra::barcodes
