// Opening and closing the day, and the driver information written at every opening.
#include <fmt/format.h>

#include <ctime>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"

namespace vestra {
namespace {

// Where the device keeps the name and version of the driver that last opened the day.
constexpr std::uint8_t kDriverInfoTable = 25;
constexpr std::uint16_t kDriverInfoRow = 1;
constexpr std::uint8_t kDriverInfoField = 1;
// Devices of this kind have no such table.
constexpr int kModelKindWithoutDriverInfo = 1;

std::string utcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    gmtime_r(&now, &fields);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%FT%TZ", &fields);
    return std::string(text, length);
}

}  // namespace

void classic_interface::Impl::writeDriverInfo() {
    try {
        if (device->getDeviceProperties().getModelKind() == kModelKindWithoutDriverInfo) return;
        const std::string text = fmt::format("vestra {} {}", kDriverVersion, utcNowText());
        device->getTables().writeTableString(kDriverInfoTable, kDriverInfoRow, kDriverInfoField,
                                             text, DeviceContext::kSysAdmin);
    } catch (const std::exception& error) {
        logger->warn("unable to write driver info to tables: {}", error.what());
    } catch (...) {
        logger->warn("unable to write driver info to tables: {}", "unknown reason");
    }
}

void classic_interface::Impl::OpenSession() {
    writeDriverInfo();
    const BaseOperatorNumberResponse answer = device->getNative().openSession();
    checkResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

void classic_interface::Impl::FNCloseSession() {
    const BaseOperatorNumberResponse answer = device->getNative().printReportWithCleaning();
    checkResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

}  // namespace vestra
