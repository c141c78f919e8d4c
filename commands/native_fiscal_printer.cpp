/*
 * Manages the protocol's connection, the operator password and the conversion of text arguments
 * for the device. The password is shared state: its accessors take the same protocol lock under
 * which runWithPassword reads it, so a change waits until a running command has ended.
 */
#include "commands/native_fiscal_printer.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "commands/default_settings.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

NativeFiscalPrinter::NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connectNow)
    : protocol_(std::move(protocol)),
      password_(settings::operatorPassword()),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("NativeFiscalPrinter", this))) {
    // Throwing here means the destructor does not run, so its use of protocol_ cannot meet a null
    // pointer.
    if (!protocol_) throw Exception(result::kUnknownError, "NativeFiscalPrinter needs a protocol");
    if (connectNow) protocol_->connect();
}

NativeFiscalPrinter::~NativeFiscalPrinter() {
    try {
        protocol_->disconnect();
    } catch (...) {
        // A destructor must not throw; the protocol releases the transport all the same.
    }
}

BaseResponse NativeFiscalPrinter::connect() {
    BaseResponse response;
    // A false result becomes an error code, while an exception from the protocol passes through to
    // the caller.
    response.error = protocol_->connect() ? 0 : result::kIoError;
    return response;
}

void NativeFiscalPrinter::disconnect() { protocol_->disconnect(); }

std::uint32_t NativeFiscalPrinter::getPassword() {
    auto guard = protocol_->lock();
    return password_;
}

void NativeFiscalPrinter::setPassword(std::uint32_t password) {
    auto guard = protocol_->lock();
    password_ = password;
}

std::string NativeFiscalPrinter::deviceText(std::string_view utf8, std::string_view argument) {
    auto converted = utf8ToCp1251(utf8);
    // The strict conversion drops a sequence cut off at the end; the round trip catches that.
    if (!converted || cp1251ToUtf8(*converted) != utf8) {
        throw OutOfRangeException(
            fmt::format("{}: the text has characters that the device code page lacks", argument));
    }
    // The explicit move is needed because the string sits inside the optional; returning it
    // plainly would copy it.
    return std::move(*converted);
}

}  // namespace vestra
