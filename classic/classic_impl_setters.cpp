// The Set_ operations that do more than store (the Hooked rows of classic_properties.def) and the
// one Get_ of a Shared row: the passwords handed to the device object, the automatic OFD
// exchange, the hexadecimal twins kept in step with their partners, and the connection
// properties kept in step with ConnectionURI.
#include <span>
#include <string>

#include "classic/classic_enums.hpp"
#include "classic/classic_interface_impl.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/serial_port_name.hpp"
#include "protocol/hex_text.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hexText(std::span<const std::uint8_t> bytes) { return bytesToHex(bytes, false, true); }

std::string textOf(const ClassicBytes& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// ---- passwords ----

void classic_interface::Impl::setPassword(std::uint32_t value) {
    Password.assign(value);
    device->setPassword(static_cast<std::int32_t>(value));
}

void classic_interface::Impl::setSysAdminPassword(std::uint32_t value) {
    SysAdminPassword.assign(value);
    device->setSysAdminPassword(static_cast<std::int32_t>(value));
}

void classic_interface::Impl::setSCPassword(std::uint32_t value) {
    SCPassword.assign(value);
    device->setTaxPassword(static_cast<std::int32_t>(value));
}

// ---- the automatic exchange, under two names ----

bool classic_interface::Impl::getAutoOFDExchange() const { return AutoEoD.get(); }

void classic_interface::Impl::setAutoOFDExchange(bool value) { setAutoEoD(value); }

void classic_interface::Impl::setAutoEoD(bool value) {
    if (AutoEoD.get() == value) return;
    AutoEoD.assign(value);
    if (!AutoEoD.get()) {
        device->stopOfdExchange();
        return;
    }
    // The exchange talks to the device: on a device object whose link was never opened it
    // would only reach for a link nobody asked for. Connect starts it once it has connected.
    if (!device->hasBeenConnected()) {
        logger->debug("AutoEoD kept: the automatic OFD exchange starts with Connect");
        return;
    }
    // The exchange reports its own troubles; the setter returns normally either way.
    try {
        device->startOfdExchange(static_cast<std::uint64_t>(std::int64_t{OFDPollPeriod.get()}));
    } catch (const std::exception& error) {
        logger->warn("automatic OFD exchange not started: {}", error.what());
    }
}

// ---- hexadecimal twins ----

void classic_interface::Impl::setBarCode(const std::string& value) {
    BarCode.assign(value);
    BarcodeHex.set(hexText(bytesOf(BarCode.get())));
    barcodeInputMode = 1;
}

void classic_interface::Impl::setBarcodeHex(const std::string& value) {
    BarcodeHex.assign(value);
    BarCode.set(textOf(hexToBytes(BarcodeHex.get())));
    barcodeInputMode = 0;
}

void classic_interface::Impl::setBlockData(const ClassicBytes& value) {
    BlockData.assign(value);
    BlockDataHex.set(hexText(BlockData.get()));
}

void classic_interface::Impl::setBlockDataHex(const std::string& value) {
    BlockDataHex.assign(value);
    BlockData.set(hexToBytes(BlockDataHex.get()));
}

void classic_interface::Impl::setTLVData(const ClassicBytes& value) {
    TLVData.assign(value);
    TLVDataHex.set(hexText(TLVData.get()));
}

void classic_interface::Impl::setTLVDataHex(const std::string& value) {
    TLVDataHex.assign(value);
    TLVData.set(hexToBytes(TLVDataHex.get()));
}

void classic_interface::Impl::setRandomSequence(const ClassicBytes& value) {
    RandomSequence.assign(value);
    RandomSequenceHex.set(hexText(RandomSequence.get()));
}

void classic_interface::Impl::setRandomSequenceHex(const std::string& value) {
    RandomSequenceHex.assign(value);
    RandomSequence.set(hexToBytes(RandomSequenceHex.get()));
}

void classic_interface::Impl::setLineDataHex(const std::string& value) {
    LineDataHex.assign(value);
    LineData.set(textOf(hexToBytes(LineDataHex.get())));
}

void classic_interface::Impl::updateDataBlock(const std::string& bytes) {
    DataBlock.set(bytes);
    DataBlockHex.set(hexText(bytesOf(bytes)));
}

// ---- the setters of the connection properties ----

void classic_interface::Impl::setConnectionType(vestra::ConnectionType value) {
    if (value != vestra::ConnectionType::Local && value != vestra::ConnectionType::Tcp) {
        logger->warn("ConnectionType out of range. only [Local, Tcp] are valid");
    }
    ConnectionType.set(value);
    updateConnectionURI();
}

void classic_interface::Impl::setComNumber(std::int32_t value) {
    ComNumber.assign(value);
    ComPath.assign(linkwork::comPortPrefix() + std::to_string(value));
    updateConnectionURI();
}

void classic_interface::Impl::setComputerName(const std::string& value) {
    ComputerName.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setIPAddress(const std::string& value) {
    IPAddress.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setUseIPAddress(bool value) {
    UseIPAddress.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setTCPPort(std::int32_t value) {
    TCPPort.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setBaudRate(std::int32_t value) {
    BaudRate.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setTimeout(std::int32_t value) {
    Timeout.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setProtocolType(std::int32_t value) {
    ProtocolType.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setPortNumber(std::int32_t value) {
    PortNumber.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setConnectionURI(const std::string& value) {
    if (!isConnectUriValid(value)) return;
    ConnectionURI.set(value);
    updateConnectionURIRelatedProperties();
}

void classic_interface::Impl::setConnected(bool value) {
    if (Connected.get() == value) return;
    if (value) {
        Connect();
    } else {
        Disconnect();
    }
}

void classic_interface::Impl::setReconnectPort(bool value) {
    ReconnectPort.assign(value);
    device->setAutoReconnect(value);
}

}  // namespace vestra
