// Barcodes, the device's block and graphics buffers, and pictures.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classic/cell_restore.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/property_file.hpp"
#include "classic/range_checks.hpp"
#include "commands/graphics_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/barcode/barcode.hpp"
#include "device/barcode/barcode_renderer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/picture/bmp_picture.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::size_t kBarcodeDigits = 12;
// The 2D barcode data goes to the block buffer in blocks of the upload command's size.
constexpr std::size_t kBlockSize = UploadDataCommand::kMaxBlockSize;
// Generous for any picture a receipt printer takes (a 32-bit 2040 x 1200 dot BMP is under
// 10 MB): a larger file is no picture for the device, and is refused before it is read.
constexpr std::uint64_t kLargestPictureFile = 64ULL * 1024 * 1024;

// The number of a numeric barcode: its first 12 characters, digits after optional blanks.
std::uint64_t barcodeNumber(const std::string& text, std::string_view name) {
    const std::string_view head = std::string_view(text).substr(0, kBarcodeDigits);
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t at = 0;
    while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at])) != 0) ++at;
    const bool sign = at < head.size() && (head[at] == '+' || head[at] == '-');
    const std::size_t first = at + (sign ? 1 : 0);
    if (first >= head.size() || !isDigit(head[first])) {
        throw std::invalid_argument("BarCode holds no number");
    }
    // A sign or a letter would make another number than the one written (a wrapped "-1", or
    // "12ab" as 12): the device would print a barcode the client did not ask for.
    if (sign || !std::all_of(head.begin() + first, head.end(), isDigit)) throwOutOfRange(name);
    std::uint64_t number = 0;
    for (char c : head.substr(first)) number = number * 10 + static_cast<std::uint64_t>(c - '0');
    return number;
}

std::uint8_t alignmentByte(BarcodeAlignment alignment) {
    switch (alignment) {
        case BarcodeAlignment::baLeft:
            return 0;
        case BarcodeAlignment::baRight:
            return 2;
        default:
            return 1;
    }
}

// The device's own check of an upload, made here so that the refusal reads as a range failure.
void checkBlock(std::size_t size, std::uint32_t blockNumber) {
    if (size > kBlockSize || blockNumber > UploadDataCommand::kMaxBlockNumber) {
        throw BadCommandResultException(result::kOutOfRange);
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct GraphicsLimits {
    std::int32_t lineLength;
    std::int32_t lineCount;
};

// By buffer type: bytes per line and lines of the two 512-dot graphics buffers.
constexpr GraphicsLimits kGraphicsLimits[] = {{40, 1200}, {64, 600}};

std::int32_t within(const PropertyCell<std::int32_t>& cell, std::int32_t min, std::int32_t max) {
    const std::int32_t value = cell.get();
    if (value < min || value > max) throwOutOfRange(cell.name());
    return value;
}

}  // namespace

void classic_interface::Impl::PrintBarCode() {
    auto& native = device->getNative();
    checkOperatorResult(native.printBarcode(barcodeNumber(BarCode.get(), BarCode.name())));
}

void classic_interface::Impl::PrintBarcodeLine() {
    if (BarcodeType.get() == 3) {
        throwOutOfRange("BarcodeType: PrintBarcodeLine is only for 1D barcodes");
    }
    auto barcode = std::make_shared<barcodes::Barcode1D>();
    barcode->setTextFont(static_cast<std::uint64_t>(FontType.get()));
    barcode->setData(BarCode.get());
    barcode->setLinesHeight(asUint16(LineNumber));
    barcode->setScale(within(BarWidth, 1, 0xFF));
    barcode->setReverseBytes(swapBytes());
    barcode->setType(BarcodeType.get());
    barcode->setAlignment(static_cast<std::int32_t>(BarcodeAlignment.get()));
    barcode->setInputMode(barcodeInputMode);
    const std::int32_t textPosition = PrintBarcodeText.get();
    if (textPosition < barcodes::BasicBarcode::kNoText ||
        textPosition > barcodes::BasicBarcode::kTextAboveAndBelow) {
        throwOutOfRange("BarcodeTextPosition");
    }
    barcode->setTextPosition(textPosition);
    barcodes::BarcodeRenderer renderer(*device);
    // The interface's bound of a wait for the printing bounds the one after a recovery too.
    const std::chrono::milliseconds printWait{std::clamp<std::int64_t>(
        WaitForPrintingTimeout.get(), 0, KorvelFiscalPrinter::kPrintWaitLimit.count())};
    device->printItems({barcode}, renderer, printWait);
}

void classic_interface::Impl::Print2DBarcode() {
    std::uint8_t type = asUint8(BarcodeType);
    const std::uint8_t alignment = alignmentByte(BarcodeAlignment.get());
    if (DelayedPrint.get()) type |= 0x40;
    auto& native = device->getNative();
    const std::uint8_t p5 = asUint8(BarcodeParameter5);
    const std::uint8_t p4 = asUint8(BarcodeParameter4);
    const std::uint8_t p3 = asUint8(BarcodeParameter3);
    const std::uint8_t p2 = asUint8(BarcodeParameter2);
    const std::uint8_t p1 = asUint8(BarcodeParameter1);
    const std::uint8_t startBlock = asUint8(BarcodeStartBlockNumber);
    const std::uint16_t length = asUint16(BarcodeDataLength);
    checkOperatorResult(
        native.print2DBarcode(type, length, startBlock, p1, p2, p3, p4, p5, alignment));
}

void classic_interface::Impl::LoadAndPrint2DBarcode() {
    const auto firstBlock = static_cast<std::uint32_t>(BlockNumber.get());
    // Checked before the first block too: the print starts from this block even with no data.
    if (firstBlock > 0xFF) throwOutOfRange("blockNumber");
    const std::string data = BarCode.get();
    std::uint32_t blockNumber = firstBlock;
    for (std::size_t at = 0; at < data.size(); ++blockNumber) {
        const std::size_t size = std::min(kBlockSize, data.size() - at);
        auto& native = device->getNative();
        if (blockNumber > 0xFF) throwOutOfRange("blockNumber");
        checkBlock(size, blockNumber);
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
        const std::vector<std::uint8_t> block(begin, begin + static_cast<std::ptrdiff_t>(size));
        checkOperatorResult(native.uploadData(0, static_cast<std::uint8_t>(blockNumber), block));
        at += size;
    }
    // The print reads the blocks just loaded: from the first of them, as long as the data.
    const CellRestore<std::int32_t> restoreLength(BarcodeDataLength);
    const CellRestore<std::int32_t> restoreStart(BarcodeStartBlockNumber);
    BarcodeDataLength.set(static_cast<std::int32_t>(data.size()));
    BarcodeStartBlockNumber.set(static_cast<std::int32_t>(firstBlock));
    Print2DBarcode();
}

void classic_interface::Impl::LoadBlockData() {
    auto& native = device->getNative();
    const ClassicBytes data = BlockData.get();
    const std::uint8_t blockNumber = asUint8(BlockNumber);
    const auto blockType = static_cast<std::uint8_t>(BlockType.get());
    checkBlock(data.size(), blockNumber);
    checkOperatorResult(native.uploadData(blockType, blockNumber, data));
}

void classic_interface::Impl::LoadGraphics512() {
    const std::int32_t bufferType = within(GraphBufferType, 0, 1);
    const GraphicsLimits& limits = kGraphicsLimits[bufferType];
    const std::int32_t lineLength = within(LineLength, 1, limits.lineLength);
    const std::int32_t firstLine = within(FirstLineNumber, 1, limits.lineCount);
    const std::int32_t lineCount = within(LineNumber, 0, limits.lineCount);
    const std::string data = LineData.get();
    if (data.size() < static_cast<std::size_t>(lineCount) * static_cast<std::size_t>(lineLength)) {
        throwOutOfRange(LineData.name());
    }
    auto& native = device->getNative();
    checkOperatorResult(native.loadGraphics512(
        static_cast<std::uint8_t>(lineLength), static_cast<std::uint16_t>(firstLine),
        static_cast<std::uint16_t>(lineCount), static_cast<std::uint8_t>(bufferType),
        bytesOf(data)));
}

void classic_interface::Impl::PrintGraphics512() {
    auto& native = device->getNative();
    const std::uint8_t flags = printFlags();
    const auto horizontal = static_cast<std::uint8_t>(within(HorizScale, 0, 6));
    const std::uint8_t vertical = asUint8(VertScale);
    const std::uint16_t last = asUint16(LastLineNumber);
    const std::uint16_t first = asUint16(FirstLineNumber);
    checkOperatorResult(native.printGraphics512(first, last, vertical, horizontal, flags));
}

void classic_interface::Impl::Draw() {
    const bool graphics512 = device->getDeviceProperties().supportsGraphics512();
    auto& native = device->getNative();
    const std::uint8_t flags = printFlags();
    const std::uint16_t last = asUint16(LastLineNumber);
    const std::uint16_t first = asUint16(FirstLineNumber);
    checkOperatorResult(graphics512 ? native.printGraphics512(first, last, 1, 1, flags)
                                    : native.printGraphicsEx(first, last, flags));
}

void classic_interface::Impl::LoadImage() {
    const std::uint8_t deviceFirstLine = device->getDeviceProperties().getFirstDrawLine();
    if (FirstLineNumber.get() < deviceFirstLine) {
        logger->warn("FirstLineNumber line is incorrect: {}, setting to minimal: {}",
                     FirstLineNumber.get(), deviceFirstLine);
        FirstLineNumber.set(deviceFirstLine);
    }
    const std::uint8_t alignment = CenterImage.get() ? 1 : 0;
    const std::uint16_t firstLine = asUint16(FirstLineNumber);
    const std::string fileName = FileName.get();
    auto file = openPropertyFile(fileName, kLargestPictureFile, FileName.name(), "picture");
    if (!file) picture::refuseUnreadable(fileName);
    LastLineNumber.set(device->loadImage(*file, 1, firstLine, alignment));
    checkOperatorResult(device->getNative().readShortStatus());
}

}  // namespace vestra
