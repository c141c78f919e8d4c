// Service commands of the device, the reset of a device stuck in a mode, and device functions.
#include <algorithm>
#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/device_date_property.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/serial_speed_codes.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"

namespace vestra {
namespace {

// Limits of RunningPeriod in Test, both inclusive. They also keep the value within the single byte
// the command takes.
constexpr std::int32_t kShortestTestRun = 1;
constexpr std::int32_t kLongestTestRun = 99;
// Taken from the command's own array type, so the length check in Authorization follows any change
// of that array.
constexpr std::size_t kAuthDataSize = std::tuple_size_v<AuthorizeToFnCommand::AuthData>;
constexpr std::size_t kFactorySerialDigits = 16;
constexpr std::size_t kSerialNumberBytes = 8;
// Bounds ResetECR, so a device that keeps reporting a busy mode cannot hold the caller in the loop
// for ever.
constexpr int kResetPasses = 10;

// The milliseconds a timeout code of the exchange parameters stands for; codes above 255
// follow the last step of the scale.
std::int64_t timeoutCodeMilliseconds(std::int64_t code) {
    // The scale has three steps: up to 150 a code is the milliseconds themselves, then 150 ms a
    // code, then 15 seconds a code. So 150 gives 150, 151 gives 300, 249 gives 15000, 250 gives
    // 30000 and 255 gives 105000. The 64-bit type is needed because a large code times 15000 would
    // overflow 32 bits. Negative codes must be refused by the caller.
    if (code <= 150) return code;
    if (code <= 249) return (code - 149) * 150;
    return (code - 248) * 15000;
}

// An empty string counts as all digits here, which is why SetSerialNumber tests for empty
// separately. Comparing characters directly keeps the result independent of the locale.
bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Device function 0 lives in a table field whose place depends on the model.
TableCell functionZeroField(KorvelFiscalPrinter& device) {
    // Reading and writing function 0 both get their cell from here, so the two cannot drift apart
    // on either kind of model.
    constexpr int kModelKindWithCashTable = 1;
    if (device.getDeviceProperties().getModelKind() == kModelKindWithCashTable) return {3, 1, 18};
    return {17, 1, 7};
}

}  // namespace

void classic_interface::Impl::Beep() { runOperatorCommand(&NativeFiscalPrinter::beep); }

void classic_interface::Impl::OpenDrawer() {
    checkOperatorResult(device->getNative().openCashDrawer(asUint8(DrawerNumber)));
}

void classic_interface::Impl::Test() {
    const std::int32_t period = RunningPeriod.get();
    if (period < kShortestTestRun || period > kLongestTestRun) {
        throwOutOfRange(RunningPeriod.name());
    }
    checkOperatorResult(device->getNative().test(static_cast<std::uint8_t>(period)));
}

void classic_interface::Impl::InterruptTest() {
    runOperatorCommand(&NativeFiscalPrinter::interruptTest);
}

void classic_interface::Impl::RebootKKT() { runCommand(&NativeFiscalPrinter::reboot); }

void classic_interface::Impl::ResetSettings() { runCommand(&NativeFiscalPrinter::techReset); }

// The session is opened first, and the reset is sent only if that did not throw.
void classic_interface::Impl::ResetSummary() {
    autoOpenSession();
    runCommand(&NativeFiscalPrinter::resetSummary);
}

void classic_interface::Impl::InitFM() { runCommand(&NativeFiscalPrinter::initFm); }

void classic_interface::Impl::SetDate() {
    checkResult(device->getNative().dateProgramm(deviceDate(Date)));
}

// Reads Date afresh instead of remembering what SetDate sent. If a client changes Date between the
// two calls, the device is asked to confirm a different date.
void classic_interface::Impl::ConfirmDate() {
    checkResult(device->getNative().dateConfirmation(deviceDate(Date)));
}

void classic_interface::Impl::SetTime() {
    checkResult(device->getNative().timeProgramm(deviceTime(Time)));
}

void classic_interface::Impl::SetPointPosition() {
    checkResult(device->getNative().setPointPosition(PointPosition.get() ? 1 : 0));
}

void classic_interface::Impl::Authorization() {
    const ClassicBytes data = AuthData.get();
    // The length must match exactly. Longer data would be copied past the end of the fixed array,
    // and shorter data would be sent with zeros filling the rest.
    if (data.size() != kAuthDataSize) throwOutOfRange(AuthData.name());
    AuthorizeToFnCommand::AuthData authData{};
    std::copy(data.begin(), data.end(), authData.begin());
    checkResult(device->getNative().authorizeToFn(authData));
}

void classic_interface::Impl::ReadRandomSequence() {
    const auto answer = device->getNative().getFNRandomSequence();
    checkResult(answer);
    setRandomSequence(ClassicBytes(answer.randomSequence.begin(), answer.randomSequence.end()));
}

void classic_interface::Impl::ReadErrorDescription() {
    const auto answer = device->getNative().getErrorDescription(asUint8(ErrorCode));
    checkResult(answer);
    // The device's text is in code page 1251 and is converted for the client.
    // ReadLastErrorDescription writes the same property, so it holds whichever was read last.
    ErrorDescription.set(cp1251ToUtf8(answer.text));
}

void classic_interface::Impl::ReadLastErrorDescription() {
    const auto answer = device->getNative().getLastErrorDescription();
    checkResult(answer);
    ErrorDescription.set(cp1251ToUtf8(answer.text));
}

// ---- exchange parameters: BaudRate and Timeout in the device's codes ----

void classic_interface::Impl::GetExchangeParam() {
    const auto answer = device->getNative().getExchangeOptions(asUint8(PortNumber));
    checkOperatorResult(answer);
    // Driver writes: the connection URI keeps the link's own speed and timeout.
    BaudRate.set(answer.baudRate);
    // Timeout now holds a code, not milliseconds: a value of 151 stands for 300 ms.
    // SetExchangeParam expects the same code, so the values read can be sent back as they are.
    Timeout.set(answer.timeoutCode);
}

void classic_interface::Impl::SetExchangeParam() {
    const std::int32_t timeoutCode = Timeout.get();
    // A negative code would pass through the first step of the scale unchanged and become a huge
    // number in the unsigned cast below.
    if (timeoutCode < 0) throwOutOfRange(Timeout.name());
    const std::int64_t milliseconds = timeoutCodeMilliseconds(timeoutCode);
    NativeFiscalPrinter& native = device->getNative();
    const std::int32_t speedCode = BaudRate.get();
    // Checked before the cast to a byte, where a code such as 256 would turn into 0 and select
    // another speed.
    if (speedCode < 0 || speedCode > kHighestSerialSpeedCode) throwOutOfRange(BaudRate.name());
    const std::uint8_t port = asUint8(PortNumber);
    checkResult(native.setExchangeOptions(port, static_cast<std::uint8_t>(speedCode),
                                          static_cast<std::uint64_t>(milliseconds)));
}

// ---- passwords and identity ----

void classic_interface::Impl::SetSCPassword() {
    NativeFiscalPrinter& native = device->getNative();
    // The lock is a named variable so that it lasts to the end of the method. The service centre
    // password is then in force while the new one is sent, and no longer than that.
    const ScopedPasswordLock serviceCentre(native, SCPassword.get());
    checkResult(native.setNewSCPassword(NewSCPassword.get()));
}

// A number the command would cut or pad into another is refused unsent.
void classic_interface::Impl::SetSerialNumber() {
    const std::string serial = SerialNumber.get();
    // The flag selects between two commands with different rules: a factory serial of 1 to 16
    // digits, or a serial number of up to 8 bytes in code page 1251.
    if (device->getDeviceProperties().flagBit43()) {
        if (serial.empty() || serial.size() > kFactorySerialDigits || !allDigits(serial)) {
            throwOutOfRange(SerialNumber.name());
        }
        checkResult(device->getNative().programFactorySerial(serial));
        return;
    }
    const auto bytes = utf8ToCp1251(serial);
    // The length is counted in code page bytes, not in UTF-8. Eight Cyrillic letters take 16 bytes
    // in UTF-8 but 8 here, so they are accepted. Text the code page cannot express is refused. The
    // converted bytes serve this check only, and the command receives the original string.
    if (!bytes || bytes->size() > kSerialNumberBytes) throwOutOfRange(SerialNumber.name());
    checkResult(device->getNative().setSerialNumber(serial));
}

// ---- a device stuck in a mode ----

// Each pass acts on the mode the device reports after its printing ended, never on one a
// client read earlier.
void classic_interface::Impl::ResetECR() {
    for (int pass = 0; pass < kResetPasses; ++pass) {
        // The order matters: the status is read after the wait, so ECRMode below is the mode left
        // once printing has ended.
        WaitForPrinting();
        GetShortECRStatus();
        switch (ECRMode.get()) {
            case 1:
                runCommand(&NativeFiscalPrinter::interruptDataStream);
                break;
            case 6:
                checkResult(device->getNative().dateConfirmation(deviceDate(Date)));
                break;
            case 8:
                // Uses the method and not the bare command, so the marked item flag is cleared
                // along with the receipt.
                CancelCheck();
                break;
            case 10:
                runOperatorCommand(&NativeFiscalPrinter::interruptTest);
                break;
            case 11:
            case 12:
            case 14:
                // No command is sent for these modes. The loop goes round and waits for printing
                // again, which uses up one of the ten passes.
                break;
            default:
                // Leaves the method, not just the switch: a mode with no case above needs no reset
                // and counts as success. A device already in such a mode gets no reset command at
                // all.
                return;
        }
    }
    throw BadCommandResultException(result::kUnableToReset);
}

// ---- device functions ----

void classic_interface::Impl::GetDeviceFunction() {
    std::int32_t value = 0;
    switch (DeviceFunctionNumber.get()) {
        case 0: {
            const TableCell f = functionZeroField(*device);
            // Reduced to 0 or 1, so it does not return the stored number. SetDeviceFunction stores
            // 2 for on, and that reads back here as 1.
            value = device->readTableInt(f.table, f.row, f.field, DeviceContext::kSysAdmin) != 0;
            break;
        }
        case 1:
            value = errorDescriptionEnabled;
            break;
        case 2:
            value = tlvOutputFormat;
            break;
        case 3: {
            PrinterProtocol& protocol = device->getNative().getProtocol();
            // The protocol object is inspected under its own lock, held to the end of this case,
            // so that its transfer mode is not read in the middle of an exchange.
            const auto guard = protocol.lock();
            const auto* v1 = dynamic_cast<const ProtocolV1*>(&protocol);
            // Any protocol other than ProtocolV1 gives 0, since the cast then yields null and the
            // second test is skipped.
            value = v1 != nullptr && v1->isPlainTransfer();
            break;
        }
        case 5:
            value = deviceFunction5;
            break;
        case 6:
            value = writtenTracking;
            break;
        default:
            // Function 4 can only be set.
            notSupported();
    }
    ValueOfFunctionInteger.set(value);
}

void classic_interface::Impl::SetDeviceFunction() {
    const std::int32_t value = ValueOfFunctionInteger.get();
    // Most functions are switches, where a value such as 5 means on just as 1 does. Function 2 is
    // the exception and uses the number itself.
    const bool on = value != 0;
    switch (DeviceFunctionNumber.get()) {
        case 0: {
            const TableCell f = functionZeroField(*device);
            device->writeTableInt(f.table, f.row, f.field, on ? 2 : 0, DeviceContext::kSysAdmin);
            break;
        }
        case 1:
            // The device is asked about support only when switching on while connected. Without a
            // connection the setting is stored unchecked, and switching off is accepted on any
            // model. A refusal throws before the setting changes.
            if (on && Connected.get() && !device->getDeviceProperties().flagBit36()) {
                throw BadCommandResultException(result::kCommandNotSupported);
            }
            errorDescriptionEnabled = on;
            break;
        case 2:
            // Kept as given, without a range check, and returned unchanged by GetDeviceFunction.
            tlvOutputFormat = value;
            break;
        case 3:
            device->setPlainTransferMode(on);
            break;
        case 4:
            // Acts on the device at once and keeps no state here, so there is nothing for
            // GetDeviceFunction to report afterwards.
            runCommand(on ? &NativeFiscalPrinter::startBlockingMode
                          : &NativeFiscalPrinter::stopBlockingMode);
            break;
        case 5:
            deviceFunction5 = on;
            break;
        case 6:
            writtenTracking = on;
            break;
        default:
            notSupported();
    }
}

}  // namespace vestra
