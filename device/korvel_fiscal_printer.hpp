#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "commands/device_context.hpp"
#include "device/device_properties.hpp"
#include "device/fdo_sender_config.hpp"

namespace vestra {

class NativeFiscalPrinter;
class DeviceTables;

// The device object of one fiscal printer: a DeviceContext over the command facade it shares
// (which owns the protocol, which owns the transport), with the cached device properties and the
// device's own error texts. It registers itself with its protocol so that command serialisers can
// read the properties, and takes itself off again when it goes.
//
// Operations whose commands or services are not part of the driver yet (the OFD exchange, the
// exchange speed) throw BadCommandResultException -12.
class KorvelFiscalPrinter : public DeviceContext {
  public:
    // Over a facade with the built-in link; nothing is opened or sent.
    KorvelFiscalPrinter();
    explicit KorvelFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> native);
    ~KorvelFiscalPrinter() override;

    KorvelFiscalPrinter(const KorvelFiscalPrinter&) = delete;
    KorvelFiscalPrinter& operator=(const KorvelFiscalPrinter&) = delete;

    // The shared facade; connects first when the link is down and automatic reconnection is on.
    NativeFiscalPrinter& getNative();
    std::shared_ptr<NativeFiscalPrinter> getNativeShared() const { return native_; }

    SerializerProperties getSerializerProperties() override;

    // The accessor of the device's settings tables.
    DeviceTables& getTables();

    std::uint64_t readTable8Value() override;
    std::string getOperatorName() override;
    void setOperatorName(const std::string& name) override;
    std::string getSysAdminName() override;
    void setSysAdminName(const std::string& name) override;
    bool recoverFromError(std::int32_t code) override;
    std::string getTable5String(std::uint8_t n) override;
    void setTable5String(std::uint8_t n, const std::string& text) override;
    std::string getTable6String(std::uint8_t n) override;
    void setTable6String(std::uint8_t n, const std::string& text) override;
    std::uint64_t getTable6Int(std::uint8_t n) override;
    void setTable6Int(std::uint8_t n, std::uint16_t value) override;
    std::uint8_t getDeviceKind() override { return 2; }
    void noop() override {}
    DeviceProperties& getDeviceProperties() override;
    bool startOfdExchange(std::uint64_t periodSeconds) override;
    void stopOfdExchange() override;
    void setOfdConfig(const FDOSenderConfig& config) override;
    FDOSenderConfig getOfdConfig() override;
    std::string getErrorDescription(std::int32_t code) override;
    void applyPassword() override;

    // One field of a device table as text (UTF-8) or number, under the password of `userType`
    // (through getTables()).
    std::string readTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                std::uint8_t userType);
    std::uint64_t readTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                               std::uint8_t userType);
    void writeTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                          const std::string& text, std::uint8_t userType);
    void writeTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                       std::uint64_t value, std::uint8_t userType);

    // Switches the V1 framing's plain transfer on or off, on the device and here. Exception 51
    // on any other protocol; BadCommandResultException when the device refuses.
    void setPlainTransferMode(bool on);
    // Exception 51 unless the transport is a serial port; nothing happens when it already runs
    // at `rate` with `timeoutMs`. Otherwise the device's port 0 gets the rate and the timeout
    // (BadCommandResultException 51 for a rate the device has no code for, or the device's
    // refusal), then the open port and the transport follow.
    void setBaudrate(std::int32_t rate, std::int64_t timeoutMs);
    // Sets the device's clock and date to the local time of `time` (seconds since 1970) with the
    // commands 21, 22 and 23; the first non-zero result throws BadCommandResultException.
    void setDateTime(std::int64_t time);

    // Polls the short status every 100 ms while the device prints (submode 5) and answers the
    // last result; -50 when it still prints after `limit`.
    static constexpr std::chrono::milliseconds kPrintWaitLimit{120000};
    std::int32_t waitPrintDone(std::chrono::milliseconds limit = kPrintWaitLimit);
    bool isPrinting();

  private:
    std::shared_ptr<NativeFiscalPrinter> native_;
    DeviceProperties properties_;
    std::unique_ptr<DeviceTables> tables_;
    std::unordered_map<std::int32_t, std::string> errorTexts_;
    FDOSenderConfig ofdConfig_;
    std::uint64_t ofdPeriodSeconds_ = 15;
};

// A device object for a connection URI; nothing is opened or sent. Exception 51 "can't parse
// url" when no transport can be made.
std::unique_ptr<KorvelFiscalPrinter> createDevice(const std::string& uri);

}  // namespace vestra
