// Data that moves without a command of its own: raw commands, data dumps, one OFD exchange on
// demand, and the search for a device to connect to.
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "classic/raw_answer.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/device_discoverer.hpp"
#include "device/fdo_sender_config.hpp"
#include "device/fdo_sender_service.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/serial_port_name.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra {
namespace {

constexpr std::int64_t kNetworkListenMs = 5000;
constexpr std::int64_t kSerialProbeMs = 300;
constexpr std::int32_t kProtocolV2 = 1;

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

void classic_interface::Impl::ExchangeBytes() {
    const bool hex = BinaryConversion.get() == vestra::BinaryConversion::BINARY_CONVERSION_HEX;
    const std::vector<std::uint8_t> request =
        hex ? hexToBytes(TransferBytes.get()) : bytesOf(TransferBytes.get());
    const ProtocolRiderFields answer = device->getNative().protocolRider(request);
    checkResult(answer);
    const std::vector<std::uint8_t> bytes = rawAnswerBytes(answer);
    TransferBytes.set(hex ? bytesToHex(bytes, false, true) : textOf(bytes));
}

void classic_interface::Impl::GetData() {
    const DumpNextDataCommandFields block = device->getNative().dumpNextData();
    checkResult(block);
    DeviceCode.set(block.deviceCode);
    DeviceCodeDescription.set(deviceCodeName(block.deviceCode, getLanguage()));
    DataBlockNumber.set(block.blockNumber);
    updateDataBlock(textOf(block.data));
}

void classic_interface::Impl::InterruptDataStream() {
    checkResult(device->getNative().interruptDataStream());
}

void classic_interface::Impl::OFDExchange() {
    // The peer is the client's to choose; it must still name a host and a port, so that nothing
    // is connected on a value that can only fail.
    FDOSenderConfig config;
    config.host = OFDServer.get();
    if (!isHostNameOrAddress(config.host)) throwOutOfRange(OFDServer.name());
    config.port = OFDPort.get();
    if (config.port < 1 || config.port > 0xFFFF) throwOutOfRange(OFDPort.name());
    const std::int32_t timeout = Timeout.get();
    if (timeout <= 0) throwOutOfRange(Timeout.name());
    config.timeout = static_cast<std::uint64_t>(timeout);
    config.valid = true;
    config.password = static_cast<std::int32_t>(SysAdminPassword.get());

    FDOSenderService service(*device, config, FDOSenderService::kMinPeriodSeconds);
    if (service.exchangeOnce() != 0) {
        logger->error("OFDExchange: {}", service.lastFailure());
        // A storage command the device refused fails with the device's code, described as any
        // command's; a failure on the OFD's side is -1.
        checkResult(service.lastResult());
    }
}

void classic_interface::Impl::FindDevice() {
    DeviceDiscoverer discoverer(DiscoverySettings::fromEnvironment());
    if (ConnectionType.get() == vestra::ConnectionType::Tcp) {
        const auto found = discoverer.listenNetwork(kNetworkListenMs, true);
        if (found.empty()) return;
        IPAddress.set(found.front().address);
        ComputerName.set(IPAddress.get());
        TCPPort.set(found.front().tcpPort);
        updateConnectionURI();
        return;
    }
    const auto found =
        discoverer.searchComPorts(ProtocolType.get() == kProtocolV2 ? 1 : 0, kSerialProbeMs);
    if (found.empty()) return;
    const DiscoveredSerialDevice& port = found.front();
    const std::int32_t speed = baudRateIndex(port.baudRate);
    if (speed < 0) throwOutOfRange(BaudRate.name());
    BaudRate.set(speed);
    if (const auto number = linkwork::comPortNumber(port.portName)) ComNumber.set(*number);
    ComPath.set(port.portName);
    updateConnectionURI();
}

}  // namespace vestra
