/*
 * Turns barcode text into packed rows of dark and light modules with the help of zint. Changing
 * the data, type or input mode marks the barcode dirty, and Barcode1D's width, height and rowBits
 * run a pending encoding before they read the symbol. scaledBits then widens that row by a whole
 * factor. The zint symbol belongs to the base class from construction to destruction and is reused
 * from one encoding to the next.
 */
#include "device/barcode/barcode.hpp"

#include <zint.h>

#include <limits>

namespace vestra::barcodes {

namespace {

int symbologyOf(std::int32_t type) {
    switch (type) {
        case Barcode1D::kCode128:
        case Barcode1D::kCode128Too:
            return BARCODE_CODE128;
        case Barcode1D::kCode128B:
            return BARCODE_CODE128B;
        case Barcode1D::kCode39:
            return BARCODE_CODE39;
        case Barcode1D::kEan:
            return BARCODE_EANX;
        default:
            throw OutOfRangeException("unknown 1D barcode type");
    }
}

// zint keeps the first module in the least significant bit, so column 10 is bit 2 of byte 1.
// rowBits puts it in the most significant bit, which is why the row is repacked bit by bit instead
// of copied.
bool moduleIsDark(const zint_symbol& s, int row, int column) {
    return ((s.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

}  // namespace

BarcodeException::BarcodeException(std::string message) : Exception(-9, std::move(message)) {}
BarcodeException::~BarcodeException() = default;

BasicBarcode::BasicBarcode() : symbol(ZBarcode_Create()) {
    if (symbol == nullptr) throw std::bad_alloc();
}

BasicBarcode::~BasicBarcode() { ZBarcode_Delete(symbol); }

std::vector<std::uint8_t> BasicBarcode::rowBits() {
    // The virtual width() may encode, so it has to run before the symbol is read. 95 modules take
    // (95 + 7) / 8 = 12 bytes, with one bit left at zero.
    const auto modules = static_cast<std::size_t>(width());
    std::vector<std::uint8_t> bits((modules + 7) / 8, 0);
    for (std::size_t i = 0; i < modules; ++i) {
        if (moduleIsDark(*symbol, 0, static_cast<int>(i))) {
            bits[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
        }
    }
    return bits;
}

void Barcode1D::encode() {
    // Looked up before the symbol is cleared: an unknown type throws and leaves the earlier
    // encoding as it was.
    const int symbology = symbologyOf(type);
    // A fresh symbol: zint keeps options and output of an earlier encoding otherwise.
    ZBarcode_Clear(symbol);
    symbol->symbology = symbology;
    symbol->input_mode = inputMode != 0 ? UNICODE_MODE : DATA_MODE;
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw BarcodeException("data too long");
    }
    const int result = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()));
    if (result != 0) throw BarcodeException(symbol->errtxt);
    // Reached on success alone, so data that zint refused while dirty is tried again at the next
    // query.
    dirty = false;
}

void Barcode1D::encodeIfDirty() {
    if (dirty) encode();
}

std::uint64_t Barcode1D::width() {
    encodeIfDirty();
    return static_cast<std::uint64_t>(symbol->width);
}

std::uint64_t Barcode1D::height() {
    encodeIfDirty();
    return static_cast<std::uint64_t>(symbol->height);
}

std::vector<std::uint8_t> Barcode1D::rowBits() {
    encodeIfDirty();
    return BasicBarcode::rowBits();
}

std::vector<std::uint8_t> Barcode1D::scaledBits() {
    if (scale == 0) throw OutOfRangeException("barcode scale <= 0");
    const auto plain = rowBits();
    // Bounded before anything is allocated: the widest device line is far below this.
    if (scale > std::numeric_limits<std::uint16_t>::max()) {
        throw OutOfRangeException("Barcode data does not fit in receipt width");
    }
    const std::size_t bitCount = plain.size() * 8;
    // Eight bits repeated `scale` times fill exactly `scale` bytes: 12 bytes at scale 3 become 36.
    // `out` runs on across byte borders, so a leading dark bit turns into 0xE0.
    std::vector<std::uint8_t> scaled(plain.size() * scale, 0);
    std::size_t out = 0;
    for (std::size_t i = 0; i < bitCount; ++i) {
        const bool dark = ((plain[i / 8] >> (7 - i % 8)) & 1) != 0;
        for (std::uint64_t k = 0; k < scale; ++k, ++out) {
            if (dark) scaled[out / 8] |= static_cast<std::uint8_t>(0x80u >> (out % 8));
        }
    }
    return scaled;
}

}  // namespace vestra::barcodes
