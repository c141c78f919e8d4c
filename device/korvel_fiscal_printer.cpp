/*
 * Ties one command facade to the settings tables, device properties and OFD exchange of a printer.
 * Code that needs the device takes the facade from getNative, which may reopen a dropped link
 * first. Table access goes through DeviceTables, and the named getters and setters only fix the
 * table, row, field and user. The protocol holds a plain pointer back to this object, set at the
 * end of construction and removed in the destructor, so the two must stay paired.
 */
#include "device/korvel_fiscal_printer.hpp"

#include <utility>

#include "commands/native_fiscal_printer.hpp"
#include "device/device_tables.hpp"
#include "device/fdo_sender_service.hpp"
#include "linkwork/io_layer.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {

KorvelFiscalPrinter::KorvelFiscalPrinter()
    : KorvelFiscalPrinter(std::make_unique<NativeFiscalPrinter>()) {
    // The delegated constructor leaves the flag false; setting it here is what keeps getNative
    // from reconnecting on this object.
    builtInLink_ = true;
}

KorvelFiscalPrinter::KorvelFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> native)
    : native_(std::move(native)),
      tables_(std::make_unique<DeviceTables>(*this)),
      ofdService_(std::make_unique<FDOSenderService>(*this, defaultFDOSenderConfig(),
                                                     kDefaultOfdPeriodSeconds)) {
    // When this throws, the destructor does not run, so its use of native_ never meets a null
    // pointer.
    if (!native_) throw Exception(51, "a device object needs a command facade");
    // Comes last, so the protocol learns of this object only once its members exist.
    native_->getProtocol().setDevice(this);
}

KorvelFiscalPrinter::~KorvelFiscalPrinter() {
    // Its thread uses this object: it ends first.
    ofdService_.reset();
    // Someone else may still share the facade; its protocol must not point at a dead device.
    auto guard = native_->getProtocol().lock();
    // Another device object may have registered with the shared protocol since; its registration
    // has to survive this one's end.
    if (native_->getProtocol().getDevice() == this) native_->getProtocol().setDevice(nullptr);
}

NativeFiscalPrinter& KorvelFiscalPrinter::getNative() {
    // Nobody named the built-in link: reconnecting there would open a port of this machine
    // (the first serial port by default) and wait on it for a device that is not there.
    if (!builtInLink_ && !native_->getProtocol().isConnected() && getAutoReconnect()) {
        native_->connect();
    }
    return *native_;
}

bool KorvelFiscalPrinter::hasBeenConnected() const {
    // Goes to native_ directly, so merely asking cannot trigger the reconnection in getNative.
    return native_->getProtocol().hasBeenConnected();
}

SerializerProperties KorvelFiscalPrinter::getSerializerProperties() {
    const DeviceProperties& p = getDeviceProperties();
    return SerializerProperties{p.getFlags(), p.getMaxCmdLength(), p.getMaxDrawLineWidth()};
}

DeviceProperties& KorvelFiscalPrinter::getDeviceProperties() {
    // Runs on every call, so callers need no separate load step. The reference is to a member and
    // lasts as long as this object.
    properties_.load(*this);
    return properties_;
}

void KorvelFiscalPrinter::applyPassword() {
    // The user type is worked out anew on each call, replacing the one set before: a password
    // equal to the administrator's selects kSysAdmin, any other kOperator.
    setUserType(getPassword() == getSysAdminPassword() ? kSysAdmin : kOperator);
    switch (getUserType()) {
        case kTaxInspector:
            native_->setPassword(static_cast<std::uint32_t>(getTaxPassword()));
            break;
        case kOperator:
            native_->setPassword(static_cast<std::uint32_t>(getPassword()));
            break;
        case kSysAdmin:
            native_->setPassword(static_cast<std::uint32_t>(getSysAdminPassword()));
            break;
        default:
            break;
    }
}

// ---- Device tables ----

DeviceTables& KorvelFiscalPrinter::getTables() { return *tables_; }

std::string KorvelFiscalPrinter::readTableString(std::uint8_t table, std::uint16_t row,
                                                 std::uint8_t field, std::uint8_t userType) {
    return tables_->readTableString(table, row, field, userType);
}
std::uint64_t KorvelFiscalPrinter::readTableInt(std::uint8_t table, std::uint16_t row,
                                                std::uint8_t field, std::uint8_t userType) {
    return tables_->readTableInt(table, row, field, userType);
}
void KorvelFiscalPrinter::writeTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                        std::uint64_t value, std::uint8_t userType) {
    tables_->writeTableInt(table, row, field, value, userType);
}

// This and the named accessors below pass kSysAdmin, whatever the current user type is.
std::uint64_t KorvelFiscalPrinter::readTable8Value() { return readTableInt(8, 1, 1, kSysAdmin); }
// Operator and administrator names share field 2 of table 2 and differ only by row: 1 for the
// operator, 30 for the administrator.
std::string KorvelFiscalPrinter::getOperatorName() { return readTableString(2, 1, 2, kSysAdmin); }
void KorvelFiscalPrinter::setOperatorName(const std::string& name) {
    tables_->writeTableString(2, 1, 2, name, kSysAdmin);
}
std::string KorvelFiscalPrinter::getSysAdminName() { return readTableString(2, 30, 2, kSysAdmin); }
void KorvelFiscalPrinter::setSysAdminName(const std::string& name) {
    tables_->writeTableString(2, 30, 2, name, kSysAdmin);
}
std::string KorvelFiscalPrinter::getTable5String(std::uint8_t n) {
    return readTableString(5, 1, n, kSysAdmin);
}
void KorvelFiscalPrinter::setTable5String(std::uint8_t n, const std::string& text) {
    tables_->writeTableString(5, n, 1, text, kSysAdmin);
}
// In table 6 `n` is the row: field 2 holds its text and field 1 its number, so n = 3 reads the
// text at row 3, field 2.
std::string KorvelFiscalPrinter::getTable6String(std::uint8_t n) {
    return readTableString(6, n, 2, kSysAdmin);
}
void KorvelFiscalPrinter::setTable6String(std::uint8_t n, const std::string& text) {
    tables_->writeTableString(6, n, 2, text, kSysAdmin);
}
std::uint64_t KorvelFiscalPrinter::getTable6Int(std::uint8_t n) {
    return readTableInt(6, n, 1, kSysAdmin);
}
void KorvelFiscalPrinter::setTable6Int(std::uint8_t n, std::uint16_t value) {
    writeTableInt(6, n, 1, value, kSysAdmin);
}

// ---- OFD exchange ----

bool KorvelFiscalPrinter::startOfdExchange(std::uint64_t periodSeconds) {
    // Set before the start, so the exchange begins with the new period rather than the one given
    // at construction.
    ofdService_->setPeriod(periodSeconds);
    return ofdService_->start();
}

void KorvelFiscalPrinter::stopOfdExchange() { ofdService_->stop(); }

void KorvelFiscalPrinter::setOfdConfig(const FDOSenderConfig& config) {
    ofdService_->setConfig(config);
}

FDOSenderConfig KorvelFiscalPrinter::getOfdConfig() { return ofdService_->getConfig(); }

std::unique_ptr<KorvelFiscalPrinter> createDevice(const std::string& uri) {
    auto io = getIoLayerFromString(uri);
    // Checked before the protocol is made, because the transport is moved into it on the next
    // line.
    if (!io) throw Exception(51, "can't parse url");
    auto protocol = getProtocolFromString(uri, std::move(io));
    // Uses the constructor that takes a facade, so builtInLink_ stays false and getNative may
    // reconnect over this link.
    return std::make_unique<KorvelFiscalPrinter>(
        std::make_unique<NativeFiscalPrinter>(std::move(protocol), false));
}

}  // namespace vestra
