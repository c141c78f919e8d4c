// Data exchange, discovery and declarative documents: raw commands and data dumps, one OFD
// exchange on demand, the search for a device, and declarative documents run on the device.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/engine_buffer.hpp"
#include "classic/range_checks.hpp"
#include "classic/raw_answer.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "dapi/dapi_fr.h"
#include "device/busy_resend.hpp"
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

// Data that moves without a command of its own: raw commands, data dumps, one OFD exchange on
// demand, and the search for a device to connect to.

namespace {

constexpr std::int64_t kNetworkListenMs = 5000;
constexpr std::int64_t kSerialProbeMs = 300;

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
        discoverer.searchComPorts(ProtocolType.get() == kProtocolTypeV2 ? 1 : 0, kSerialProbeMs);
    if (found.empty()) return;
    const DiscoveredSerialDevice& port = found.front();
    const std::int32_t speed = baudRateIndex(port.baudRate);
    if (speed < 0) throwOutOfRange(BaudRate.name());
    BaudRate.set(speed);
    if (const auto number = linkwork::comPortNumber(port.portName)) ComNumber.set(*number);
    ComPath.set(port.portName);
    updateConnectionURI();
}

// A declarative document of the document engine run on the device: the engine gives each
// command's request bytes, the device's answers go back to it, and its result JSON ends in
// DeclarativeOutput.

namespace {

constexpr const char* kMethod = "RenderDeclarativeDocument";
constexpr std::size_t kRequestSize = 65535;

[[noreturn]] void fail(const std::string& why) {
    throw Exception(result::kUnknownError, fmt::format("{}: {}", kMethod, why));
}

// The engine's context and the open document, closed on every way out.
class EngineRun {
  public:
    explicit EngineRun(const std::string& config) : context_(dapi_fr_init(config.c_str())) {
        if (context_ == nullptr) fail("the document engine gave no context");
    }
    ~EngineRun() {
        closeDocument();
        dapi_fr_deinit(context_);
    }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // Opens the document anew, closing the one open before.
    dapi_fr_document* open(const std::string& path, const std::string& input) {
        closeDocument();
        document_ = dapi_fr_doc_open(context_, path.c_str(), input.c_str());
        if (document_ == nullptr) fail("the document engine could not open the document");
        return document_;
    }

    dapi_fr_document* document() const { return document_; }

  private:
    void closeDocument() {
        if (document_ != nullptr) dapi_fr_doc_close(document_);
        document_ = nullptr;
    }

    dapi_fr_context* context_;
    dapi_fr_document* document_ = nullptr;
};

// The passwords of the engine's requests: the instance's, never the engine's built-in ones.
std::string engineConfig(std::uint32_t adminPassword, std::uint32_t userPassword) {
    return fmt::format(R"({{"admin_password":{},"user_password":{}}})", adminPassword,
                       userPassword);
}

// The document JSON (the result, or the error of a refused reply) into `buffer`.
std::int32_t readResult(dapi_fr_document* document, EngineBuffer& buffer) {
    return buffer.fill([document](char* data, std::size_t size, std::size_t* length) {
        return dapi_fr_doc_result(document, data, size, length);
    });
}

// The request goes again while the device answers 80, within the instance's bound on sends; the
// last answer goes to the engine whatever its result.
ProtocolRiderFields sendUntilNotBusy(KorvelFiscalPrinter& device, spdlog::logger& log,
                                     const std::vector<std::uint8_t>& request, std::size_t size,
                                     std::size_t sendLimit, std::int64_t timeLimitMs) {
    const BusyResendLimit limit{sendLimit > 0 ? sendLimit - 1 : 0,
                                std::chrono::milliseconds{timeLimitMs}};
    return sendWhileBusy(
        limit, [&] { return device.getNative().protocolRider(request.data(), size); },
        [&](std::size_t resends, std::chrono::milliseconds elapsed) {
            log.warn(
                "{}: the device still prints after {} sends in {} ms; its answer goes to "
                "the document",
                kMethod, resends + 1, elapsed.count());
        });
}

}  // namespace

void classic_interface::Impl::setDeclarativeBusyLimit(std::size_t sends,
                                                      std::int64_t milliseconds) {
    declarativeBusySends = sends;
    declarativeBusyMilliseconds = milliseconds;
}

void classic_interface::Impl::RenderDeclarativeDocument() {
    const std::string path = DeclarativeEndpointPath.get();
    const std::string input = DeclarativeInput.get();
    EngineRun engine(engineConfig(SysAdminPassword.get(), Password.get()));
    EngineBuffer message;

    // A refused parse writes nothing when its message does not fit, and the document is spent:
    // a fresh one is parsed with more room (parsing sends nothing).
    std::size_t count = 0;
    const std::int32_t parsed =
        message.fill([&](char* data, std::size_t size, std::size_t* length) {
            return dapi_fr_doc_parse(engine.open(path, input), &count, data, size, length);
        });
    if (parsed != DAPI_FR_OK) {
        const std::string text(message.text());
        logger->error("{}: parse problem: {}", kMethod, text);
        DeclarativeOutput.set(text);
        fail(fmt::format("the document engine refused the document ({})", parsed));
    }

    dapi_fr_document* document = engine.document();
    std::vector<std::uint8_t> request(kRequestSize, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t requestLength = 0;
        const std::int32_t output =
            dapi_fr_doc_command_output(document, i, request.data(), request.size(), &requestLength);
        if (output != DAPI_FR_OK) {
            fail(fmt::format("the document engine gave no request for command {} ({})", i, output));
        }
        const std::vector<std::uint8_t> reply =
            rawAnswerBytes(sendUntilNotBusy(*device, *logger, request, requestLength,
                                            declarativeBusySends, declarativeBusyMilliseconds));

        std::int32_t accepted = DAPI_FR_EXCEPTION;
        try {
            accepted = message.fill([&](char* data, std::size_t size, std::size_t* length) {
                return dapi_fr_doc_command_input(document, i, reply.data(), reply.size(), data,
                                                 size, length);
            });
        } catch (const std::exception& error) {
            fail(fmt::format("the document engine could not read the reply to command {}: {}", i,
                             error.what()));
        }
        if (accepted != DAPI_FR_OK) {
            if (readResult(document, message) == DAPI_FR_OK) {
                DeclarativeOutput.set(std::string(message.text()));
            }
            fail(fmt::format("the document engine refused the reply to command {} ({})", i,
                             accepted));
        }
    }

    const std::int32_t result = readResult(document, message);
    if (result != DAPI_FR_OK) {
        fail(fmt::format("the document engine gave no result ({})", result));
    }
    DeclarativeOutput.set(std::string(message.text()));
}

}  // namespace vestra
