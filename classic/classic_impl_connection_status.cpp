// Connection and device status: how an instance reaches its device, and what the device is and
// in which state it is.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "classic/call_trace.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/decimal_text.hpp"
#include "classic/range_checks.hpp"
#include "commands/device_uri.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/status_commands.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/serial_speed_codes.hpp"
#include "linkwork/uri_parts.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {

// How an instance reaches its device: Connect and Disconnect, and the connection properties
// kept in step with ConnectionURI in both directions.

namespace {

// BaudRate in a connection URI: the device's speed codes 0 (2400 baud) to 6 (115200 baud).
constexpr std::int32_t kHighestBaudRate = 6;
// Nine digits reach 999999999 at most, which fits std::int32_t; ten digits could exceed its
// 2147483647, and the text is parsed as such a number when the URI is read back.
constexpr std::size_t kMaxBaudRateDigits = 9;

}  // namespace

// Turns a speed in baud into the value BaudRate holds, for example 115200 into 6. A speed without
// a code, or with a code above 6, gives -1, which the caller takes as "leave BaudRate alone". The
// mixed types of the conditional promote to int, so the -1 survives beside the unsigned code.
std::int32_t baudRateIndex(std::int32_t rate) {
    const std::optional<std::uint8_t> code = serialSpeedCode(rate);
    return code && *code <= kHighestBaudRate ? *code : -1;
}

// ---- Connect and Disconnect ----

void classic_interface::Impl::replaceDevice(std::unique_ptr<KorvelFiscalPrinter> next) {
    // The old object goes first out of the member, so that nothing reaches it while it closes.
    std::unique_ptr<KorvelFiscalPrinter> old = std::move(device);
    device = std::move(next);
    // Closing comes last: code that runs during the destruction and looks at the member finds the
    // new device there, not a null pointer.
    old.reset();
}

// The new device is created before replaceDevice runs, so an exception from createDevice leaves
// the earlier device in place. Passwords and the reconnect setting belong to the device object and
// are lost with the old one, so they are handed over again on each connect, before the link is
// opened.
void classic_interface::Impl::Connect() {
    replaceDevice(createDevice(ConnectionURI.get()));
    device->setPassword(static_cast<std::int32_t>(Password.get()));
    device->setSysAdminPassword(static_cast<std::int32_t>(SysAdminPassword.get()));
    device->setAutoReconnect(ReconnectPort.get());
    checkResult(device->getNative().connect());
    Connected.set(true);
    logDeviceMetrics();
}

// Does more than log: the two reads fill the status and model properties, and the lines below take
// UModel, UDescription and ECRSoftDate from them. The reads must therefore stay first, and need
// the open link that Connect has just made.
void classic_interface::Impl::logDeviceMetrics() {
    GetDeviceMetrics();
    GetECRStatus();
    logger->info("model: {}", UModel.get());
    logger->info("desciption: {}", UDescription.get());
    const std::time_t firmwareDate = static_cast<std::time_t>(ECRSoftDate.get());
    // Formatted as UTC, so the time zone of the host does not shift the logged date.
    logger->info("fw_date: {:%F %T}", fmt::gmtime(firmwareDate));
    if (AutoEoD.get()) {
        // The exchange reports its own troubles; a failed start does not fail the connection.
        try {
            device->startOfdExchange(static_cast<std::uint64_t>(std::int64_t{OFDPollPeriod.get()}));
        } catch (const std::exception& error) {
            logger->warn("automatic OFD exchange not started: {}", error.what());
        }
    }
    // This step only switches the descriptions off. Connecting later to a device that has the flag
    // does not switch them on again here.
    if (errorDescriptionEnabled && !device->getDeviceProperties().flagBit36()) {
        errorDescriptionEnabled = false;
    }
}

// The link is closed while its device object still exists; only then is the object replaced.
void classic_interface::Impl::Disconnect() {
    device->getNative().disconnect();
    // A default-constructed printer goes in rather than null, because the methods here dereference
    // the device without a null test.
    replaceDevice(std::make_unique<KorvelFiscalPrinter>());
    ResultCode.set(0);
    Connected.set(false);
}

// ---- the URI built from the properties ----

// BaudRate may hold a value that is no index of the speed table, such as a device speed code
// from GetExchangeParam: the link then keeps the speed its URI names, so that a rebuild never
// fails and never changes the speed on a guess.
std::string classic_interface::Impl::uriBaudRate() const {
    const std::int32_t index = BaudRate.get();
    // The speed table may know codes above 6, so a found rate is not enough: the index must also
    // lie within what a connection URI accepts. Index 6 gives "115200".
    if (const auto rate = serialSpeedOfCode(index); rate && index <= kHighestBaudRate) {
        return std::to_string(*rate);
    }
    // ConnectionURI still holds the previous text here, since updateConnectionURI stores the new
    // one as its last step. Storing it earlier would lose the speed this fallback looks for.
    std::string named = getUriQueryValue(ConnectionURI.get(), "baudrate");
    // The text is pasted into the new URI as it stands, so only one to nine plain digits pass. An
    // empty value, a sign or something like "9600x" falls back to the default speed.
    const bool isNumber =
        !named.empty() && named.size() <= kMaxBaudRateDigits &&
        std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!isNumber) named = std::to_string(linkwork::kDefaultBaudRate);
    logger->warn("BaudRate {} is no speed table index (0 to 6); the connection keeps {} baud",
                 index, named);
    return named;
}

// Rebuilds the whole URI from the properties, so parts that no property covers are dropped. An
// open link is not touched: Connect reads the URI when it creates the next device.
void classic_interface::Impl::updateConnectionURI() {
    const auto type = ConnectionType.get();
    // A type that is neither Local nor Tcp keeps these words, so the URI plainly names no device
    // instead of still pointing at the previous one.
    std::string scheme = "invalid";
    std::string devicePart = "invalid";
    if (type == vestra::ConnectionType::Local) {
        scheme = "serial";
        devicePart = ComPath.get();
    } else if (type == vestra::ConnectionType::Tcp) {
        scheme = "tcp";
        const std::string& host = UseIPAddress.get() ? IPAddress.current() : ComputerName.current();
        devicePart = fmt::format("{}:{}", host, TCPPort.current());
    }
    // Any ProtocolType other than kProtocolTypeV2 is written as v1, and reading the URI back turns
    // v1 into 0. A value such as 5 thus does not survive the round trip.
    std::string text =
        fmt::format("{}://{}?timeout={}&protocol={}", scheme, devicePart, Timeout.get(),
                    ProtocolType.get() == kProtocolTypeV2 ? "v2" : "v1");
    if (type == vestra::ConnectionType::Local) {
        text += fmt::format("&baudrate={}", uriBaudRate());
    }
    // The level is tested first so that the trace text is not built when debug output is off.
    if (logger->should_log(spdlog::level::debug)) {
        // The hosts are a client's texts: the line is cut as a traced value is.
        TraceLine shown;
        appendTraceValue<TraceForm::Stream>(shown, std::string_view(text));
        logger->debug("updated ConnectionURI:{}", std::string_view(shown.data(), shown.size()));
    }
    // The cell is set directly: going through setConnectionURI would parse the text straight back
    // into the properties it was built from.
    ConnectionURI.set(text);
}

// ---- the properties read from the URI ----

void classic_interface::Impl::updateConnectionURIRelatedProperties() {
    // The reverse of updateConnectionURI. It writes the cells directly and not through the
    // property setters, since each of those would rebuild the URI and replace the client's text
    // midway. With a scheme other than serial or tcp the type and address stay as they were, but
    // protocol and timeout are still taken over.
    const std::string uri = ConnectionURI.get();
    const std::string scheme = getUriScheme(uri);
    if (scheme == "serial") ConnectionType.set(vestra::ConnectionType::Local);
    if (scheme == "tcp") ConnectionType.set(vestra::ConnectionType::Tcp);

    const std::string devicePart = getUriPath(uri);
    const std::string protocol = getUriQueryValue(uri, "protocol");
    const std::string timeout = getUriQueryValue(uri, "timeout");

    if (scheme == "serial") {
        std::string baud = getUriQueryValue(uri, "baudrate");
        if (baud.empty()) baud = std::to_string(linkwork::kDefaultBaudRate);
        const std::int32_t index = baudRateIndex(parseDecimalInt32(baud));
        // A speed outside the table leaves BaudRate unchanged; the URI itself still carries the
        // speed.
        if (index >= 0) BaudRate.set(index);
        ComPath.set(devicePart);
    } else if (scheme == "tcp") {
        const auto [host, port] = getUriHostPort(uri);
        TCPPort.set(port);
        IPAddress.set(host);
        // Both host properties get the same text, so a later rebuild names the same host whichever
        // one UseIPAddress selects.
        ComputerName.set(IPAddress.get());
    }
    // A missing or unknown protocol counts as v1, whereas a missing timeout keeps the current
    // Timeout.
    ProtocolType.set(protocol == "v2" ? kProtocolTypeV2 : 0);
    if (!timeout.empty()) Timeout.set(parseDecimalInt32(timeout));
}

// Device status: what the device is and in which state it is.

namespace {

// Model parameters 0..63 are bits of the capability word, 64..83 fields of the properties.
constexpr std::int32_t kFirstFieldParameter = 64;
// One past the last number: 64 capability bits and 20 fields, 64 to 83.
constexpr std::int32_t kModelParameterCount = 84;
// The text the device reports when no taxpayer number is assigned.
constexpr const char* kUnassignedInn = "?? ??????";

bool bit(std::uint32_t word, unsigned n) { return ((word >> n) & 1U) != 0; }
// The shift is defined only for n from 0 to 63, so callers must check the number first.
bool bit64(std::uint64_t word, std::int32_t n) { return ((word >> n) & 1U) != 0; }

// Expects a number from 64 to 83. The default branch serves 83, and would also answer for any
// number outside the range, so the caller's checks are what keep wrong numbers out.
std::int32_t modelParameterField(const DeviceProperties& p, std::int32_t number) {
    // Reads the byte as signed: 48 stays 48, but 200 becomes -56. Parameters 64 to 70 go through
    // it, the later ones do not.
    auto signedByte = [](std::uint8_t v) { return std::int32_t{static_cast<std::int8_t>(v)}; };
    switch (number) {
        case 64:
            return signedByte(p.getFont1Width());
        case 65:
            return signedByte(p.getFont2Width());
        case 66:
            return signedByte(p.getFirstDrawLine());
        case 67:
            return signedByte(p.getInnDigitCount());
        case 68:
            return signedByte(p.getRnmDigitCount());
        case 69:
            return signedByte(p.getLongRnmDigitCount());
        case 70:
            return signedByte(p.getLongSerialDigitCount());
        case 71:
            return static_cast<std::int32_t>(p.getDefaultTaxPassword());
        case 72:
            return static_cast<std::int32_t>(p.getDefaultAdminPassword());
        case 73:
            return p.getBluetoothTableNumber();
        case 74:
            return p.getTaxFieldNumber();
        case 75:
            return p.getMaxCmdLength();
        case 76:
            return p.getMaxDrawLineWidth();
        case 77:
            return p.getMaxDrawLineWidth512();
        case 78:
            return p.getMaxDrawLineCount512();
        case 79:
            return p.getFsTableNmb();
        case 80:
            return p.getOfdTableNmb();
        case 81:
            return p.getEmbeddedTableNmb();
        case 82:
            return p.getFFDVersionTableNumber();
        default:
            return p.getFFDVersionFieldNumber();
    }
}

// Checks the upper end only: 83 passes and 84 is refused. Negative numbers are returned as they
// are, so a caller that uses the number as a bit position must refuse them itself.
std::int32_t readModelParamNumber(const PropertyCell<std::int32_t>& cell) {
    const std::int32_t number = cell.get();
    if (number >= kModelParameterCount) throwOutOfRange(cell.name());
    return number;
}

}  // namespace

// The position in the array is the bit number, so the order of the entries must not change. For
// example, flags 0x0804 has bits 2 and 11 set, which makes SlipDocumentIsMoving and IsDrawerOpen
// true and the other entries false.
void classic_interface::Impl::setECRFlagProperties(std::uint16_t flags) {
    const std::array<PropertyCell<bool>*, 16> bits{&JournalRibbonIsPresent,
                                                   &ReceiptRibbonIsPresent,
                                                   &SlipDocumentIsMoving,
                                                   &SlipDocumentIsPresent,
                                                   &PointPosition,
                                                   &EKLZIsPresent,
                                                   &JournalRibbonOpticalSensor,
                                                   &ReceiptRibbonOpticalSensor,
                                                   &JournalRibbonLever,
                                                   &ReceiptRibbonLever,
                                                   &LidPositionSensor,
                                                   &IsDrawerOpen,
                                                   &IsPrinterRightSensorFailure,
                                                   &IsPrinterLeftSensorFailure,
                                                   &IsEKLZOverflow,
                                                   &QuantityPointPosition};
    for (unsigned n = 0; n < bits.size(); ++n) {
        bits[n]->set(bit(flags, n));
        // Bits 12 and 13 also stand for the presenter's sensors.
        if (n == 12) PresenterIn.set(bit(flags, n));
        if (n == 13) PresenterOut.set(bit(flags, n));
    }
}

// The mode byte holds two values: the low four bits are the mode, the high four its status. 0x28
// gives mode 8 with status 2. The name is looked up by the whole byte, so it can depend on the
// status too.
void classic_interface::Impl::writeModeProperties(std::uint8_t mode, std::uint8_t advancedMode) {
    const int lang = getLanguage();
    ECRMode.set(mode & 0x0F);
    ECRModeDescription.set(deviceModeName(mode, lang));
    ECRMode8Status.set(mode >> 4);
    ECRModeStatus.set(mode >> 4);
    ECRAdvancedMode.set(advancedMode);
    ECRAdvancedModeDescription.set(deviceAdvancedModeName(advancedMode, lang));
}

// One long status answer refreshes this whole group of properties. The result is checked before
// the fields are copied. Flags and mode go through the helpers shared with GetShortECRStatus, so
// both calls read them alike.
void classic_interface::Impl::GetECRStatus() {
    const ReadLongStatusCommandFields s = device->getNative().readLongStatus();
    checkResult(s);
    OperatorNumber.set(s.operatorNumber);
    ECRSoftVersion.set(cp1251ToUtf8(s.firmwareVersion));
    ECRBuild.set(s.firmwareBuild);
    ECRSoftDate.set(dmyToTime(s.firmwareDate));
    LogicalNumber.set(s.logicalNumber);
    OpenDocumentNumber.set(s.documentNumber);
    ECRFlags.set(s.flags);
    setECRFlagProperties(s.flags);
    writeModeProperties(s.mode, s.submode);
    PortNumber.set(s.portNumber);
    FMSoftVersion.set(cp1251ToUtf8(s.fmFirmwareVersion));
    FMBuild.set(s.fmFirmwareBuild);
    FMSoftDate.set(dmyToTime(s.fmFirmwareDate));
    Time.set(dmyHmsToTime(s.date, s.time));
    // Date repeats the combined moment just stored in Time, so it has to follow that line.
    Date.set(Time.get());
    TimeStr.set(formatTimeHMS(s.time));
    // The raw byte is kept beside its single bits; bit 2 has no property here and shows only in
    // FMFlags. A value of 0x41 sets FM1IsPresent and IsFMSessionOpen.
    FMFlags.set(s.fmFlags);
    FM1IsPresent.set(bit(s.fmFlags, 0));
    FM2IsPresent.set(bit(s.fmFlags, 1));
    FMOverflow.set(bit(s.fmFlags, 3));
    IsBatteryLow.set(bit(s.fmFlags, 4));
    IsLastFMRecordCorrupted.set(bit(s.fmFlags, 5));
    IsFMSessionOpen.set(bit(s.fmFlags, 6));
    IsFM24HoursOver.set(bit(s.fmFlags, 7));
    SerialNumber.set(std::to_string(s.serialNumber));
    SessionNumber.set(s.sessionNumber);
    FreeRecordInFM.set(s.freeRecordInFm);
    RegistrationNumber.set(s.registrationNumber);
    FreeRegistration.set(s.freeRegistrations);
    INN.set(s.isInnAssigned() ? std::to_string(s.inn) : std::string(kUnassignedInn));
}

// Refreshes only what the short answer carries. Dates, versions, serial number and the FMFlags
// group keep the values of the last GetECRStatus.
void classic_interface::Impl::GetShortECRStatus() {
    const ReadShortStatusCommandFields s = device->getNative().readShortStatus();
    checkResult(s);
    OperatorNumber.set(s.operatorNumber);
    ECRFlags.set(s.flags);
    setECRFlagProperties(s.flags);
    writeModeProperties(s.mode, s.submode);
    QuantityOfOperations.set(s.operationCount);
    BatteryVoltage.set(static_cast<double>(s.batteryVoltage));
    PowerSourceVoltage.set(static_cast<double>(s.powerVoltage));
    FMResultCode.set(s.fmResultCode);
    EKLZResultCode.set(s.eklzResultCode);
}

void classic_interface::Impl::GetDeviceMetrics() {
    const GetDeviceModelCommandFields m = device->getNative().getDeviceModel();
    checkResult(m);
    UMajorProtocolVersion.set(m.protocolVersion);
    UMinorProtocolVersion.set(m.protocolSubversion);
    UMajorType.set(m.deviceType);
    UMinorType.set(m.deviceSubtype);
    UModel.set(m.deviceModel);
    UCodePage.set(m.codePage);
    UDescription.set(cp1251ToUtf8(m.name));
    // True from protocol 1.2 on: 1.1 fails, while 1.10 and 2.0 pass, because the two parts are
    // compared as whole numbers and not as a decimal fraction.
    CapGetShortECRStatus.set(m.protocolVersion > 1 ||
                             (m.protocolVersion == 1 && m.protocolSubversion >= 2));
}

void classic_interface::Impl::ReadModelParamDescription() {
    const std::int32_t number = readModelParamNumber(ModelParamNumber);
    ModelParamDescription.set(modelParameterName(number, getLanguage()));
}

void classic_interface::Impl::ReadModelParamValue() {
    const std::int32_t number = readModelParamNumber(ModelParamNumber);
    // A negative number names no parameter; it is refused rather than read as some bit.
    if (number < 0) throwOutOfRange(ModelParamNumber.name());
    const DeviceProperties& properties = device->getDeviceProperties();
    // Numbers 0 to 63 pick one capability bit, given as 1 or 0: number 5 reads bit 5. From 64 on
    // the value is a field of the properties, so 64 gives the width of font 1.
    if (number < kFirstFieldParameter) {
        ModelParamValue.set(bit64(properties.getFlags(), number) ? 1 : 0);
    } else {
        ModelParamValue.set(modelParameterField(properties, number));
    }
}

void classic_interface::Impl::ReadSerialNumber() {
    DeviceProperties& properties = device->getDeviceProperties();
    // Writes the same property as GetECRStatus, there from the status number and here from a
    // device table, so the later call decides what SerialNumber holds. The table number comes from
    // the device's properties, not from a constant.
    SerialNumber.set(
        device->readTableString(properties.getFsTableNmb(), 1, 1, DeviceContext::kSysAdmin));
}

void classic_interface::Impl::ReadLoaderVersion() {
    const auto answer = device->getNative().readBootloaderVersion();
    checkResult(answer);
    LoaderVersion.set(std::to_string(answer.version));
}

}  // namespace vestra
