#pragma once

#include <memory>

#include "device/barcode/barcode.hpp"
#include "device/receipt/receipt_items.hpp"

namespace spdlog {
class logger;
}

namespace vestra::barcodes {

// Draws a one-dimensional barcode into one graphics line of the receipt's width, which the
// device prints `linesHeight` times (C5), with the human-readable text (2F) above, below, both or
// neither. Nothing is sent here, and a failure leaves no command of the barcode collected.
class BarcodeRenderer : public receipt::InContextRenderer {
  public:
    explicit BarcodeRenderer(DeviceContext& device);

    void visit(Barcode1D& barcode) override { render(barcode); }

    // OutOfRangeException -9 for an alignment other than 0 to 2, a line height outside 16 bits,
    // scaled bars wider than the receipt line, or the text alignment's failures.
    void render(Barcode1D& barcode);

  private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace vestra::barcodes
