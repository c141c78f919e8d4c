#pragma once

#include <memory>
#include <vector>

#include "protocol/protocol_command.hpp"

namespace vestra {

class DeviceContext;

namespace barcodes {
class Barcode1D;
}

namespace receipt {

class IRenderer;

namespace item {

// Something printed on a receipt; it hands itself to a renderer of its kind.
class Abstract {
  public:
    virtual void accept(IRenderer& renderer) = 0;
    virtual ~Abstract() = default;
};

}  // namespace item

// The visitor of receipt items: one visit per item kind.
class IRenderer {
  public:
    virtual void visit(barcodes::Barcode1D& barcode) = 0;
    virtual ~IRenderer() = default;
};

// A renderer that collects the device commands of the items for one device; the device object
// sends them later (KorvelFiscalPrinter::printItems), in the order they were added.
class InContextRenderer : public IRenderer {
  public:
    explicit InContextRenderer(DeviceContext& device) : device(device) {}

    std::vector<std::unique_ptr<BaseCommand>> commands;
    DeviceContext& device;
};

}  // namespace receipt
}  // namespace vestra
