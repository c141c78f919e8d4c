#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/receipt/receipt_items.hpp"
#include "protocol/exceptions.hpp"

struct zint_symbol;

namespace vestra::barcodes {

// zint could not encode the data: code -9 with zint's own text.
class BarcodeException : public Exception {
  public:
    explicit BarcodeException(std::string message);
    ~BarcodeException() override;
};

// A barcode on a receipt, encoded by zint when first needed after a change.
class BasicBarcode : public receipt::item::Abstract {
  public:
    BasicBarcode();
    ~BasicBarcode() override;
    BasicBarcode(const BasicBarcode&) = delete;
    BasicBarcode& operator=(const BasicBarcode&) = delete;

    virtual void encode() = 0;
    // Modules of the symbol.
    virtual std::uint64_t width() = 0;
    virtual std::uint64_t height() = 0;
    virtual std::uint64_t scaledWidth() { return width() * scale; }
    virtual std::uint64_t scaledHeight() { return height() * scale; }
    // The symbol's first row, one bit per module, the first module in the most significant bit.
    virtual std::vector<std::uint8_t> rowBits();
    // rowBits with every bit (the unused ones of its last byte too) repeated `scale` times.
    virtual std::vector<std::uint8_t> scaledBits() = 0;

    void setScale(std::uint64_t value) { scale = value; }
    void setTextFont(std::uint64_t value) { textFont = value; }
    void setTextPosition(std::int32_t value) { textPosition = value; }
    void setAlignment(std::int32_t value) {
        alignment = value;
        dirty = true;
    }
    void setInputMode(std::int32_t value) {
        inputMode = value;
        dirty = true;
    }
    void setData(std::string value) {
        data = std::move(value);
        dirty = true;
    }

    // Alignment codes.
    static constexpr std::int32_t kCentre = 0;
    static constexpr std::int32_t kLeft = 1;
    static constexpr std::int32_t kRight = 2;
    // Text positions.
    static constexpr std::int32_t kNoText = 0;
    static constexpr std::int32_t kTextBelow = 1;
    static constexpr std::int32_t kTextAbove = 2;
    static constexpr std::int32_t kTextAboveAndBelow = 3;

    std::uint64_t scale = 1;
    std::uint64_t textFont = 1;
    std::int32_t alignment = kCentre;
    std::int32_t textPosition = kTextBelow;
    std::int32_t inputMode = 1;
    bool dirty = true;
    // Encoded unchanged; also the human-readable text.
    std::string data;

  protected:
    zint_symbol* symbol;
};

// A one-dimensional barcode: the device prints its one line `linesHeight` times.
class Barcode1D : public BasicBarcode {
  public:
    // Barcode types and the zint symbologies they are encoded with.
    enum : std::int32_t { kCode128 = 0, kCode128B = 1, kCode128Too = 2, kCode39 = 4, kEan = 5 };

    void accept(receipt::IRenderer& renderer) override { renderer.visit(*this); }

    // OutOfRangeException "unknown 1D barcode type" for a type without a symbology;
    // BarcodeException when zint refuses the data (its warnings too).
    void encode() override;
    std::uint64_t width() override;
    std::uint64_t height() override;
    // One-dimensional barcodes are not scaled in height.
    std::uint64_t scaledHeight() override { return height(); }
    std::vector<std::uint8_t> rowBits() override;
    // OutOfRangeException "barcode scale <= 0" for scale 0.
    std::vector<std::uint8_t> scaledBits() override;

    void setLinesHeight(std::int32_t value) { linesHeight = value; }
    void setReverseBytes(bool value) { reverseBytes = value; }
    void setType(std::int32_t value) {
        type = value;
        dirty = true;
    }

    std::int32_t linesHeight = 50;
    std::int32_t type = kCode128;
    // false: the bit order of every byte of the line is reversed before sending.
    bool reverseBytes = false;

  private:
    void encodeIfDirty();
};

}  // namespace vestra::barcodes
