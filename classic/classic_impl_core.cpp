// The instance's construction and the protocol of one method call: begin and end, result
// checks, result reporting and the written-names bookkeeping.
#include <fmt/format.h>

#include <mutex>

#include "classic/call_trace.hpp"
#include "classic/classic_interface_impl.hpp"
#include "commands/base_response.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/failure_text.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/logger.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/printer_protocol.hpp"

namespace vestra {
namespace {

// Runs each client method under one call protocol: runMethod executes a member-function body
// between beginCall and endCall and turns the outcome into ResultCode and its description. Bodies
// signal failure by throwing, often through checkResult, and the three handlers all end in
// reportFailure. They share errorDescriptionRead, which beginCall clears, checkResult sets once
// the device's own error text has been read, and handleBadCommandResult consults before logging
// that text. The notificator passes property events to the client's callbacks and, while tracking
// is on, remembers written names until endCall drops them.
void logStartBanner() {
    static std::once_flag once;
    // The constructor comes here for each instance, but call_once lets only the first one write;
    // instances built at the same moment on other threads wait until it has finished.
    std::call_once(once, [] {
        auto banner = linkwork::getLogger("classic_vestra");
        banner->set_level(spdlog::level::info);
        banner->info("classic_vestra log start!");
        banner->info("classic_vestra version: {}", kDriverVersion);
        banner->info("build date: {}", kDriverBuildDate);
    });
}

// The text of code 0, fixed for the life of the process.
const std::string& okResultDescription() {
    // Built at the first successful call, with the language in force at that moment.
    static const std::string text = errorText(0, getLanguage());
    return text;
}

// Ends the call however the body leaves it.
class CallGuard {
  public:
    explicit CallGuard(classic_interface::Impl& impl) : impl_(impl) {}
    ~CallGuard() { impl_.endCall(); }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

  private:
    classic_interface::Impl& impl_;
};

}  // namespace

std::string initialConnectionUri() {
    return fmt::format("serial://COM0?baudrate=4800&timeout={}", 15000);
}

// ---- notificator ----

void classic_interface::Impl::classic_notificator::changed(std::string_view name) {
    if (impl_.changedCallback) impl_.changedCallback(std::string(name));
}

// The callback runs before the name is recorded, so a callback that throws leaves the name
// unrecorded.
void classic_interface::Impl::classic_notificator::written(std::string_view name) {
    if (impl_.writtenCallback) impl_.writtenCallback(std::string(name));
    if (impl_.writtenTracking) written_.emplace(name);
}

// With tracking off nothing is recorded, so the answer is true for whatever name is asked; a false
// answer is possible only while tracking is on.
bool classic_interface::Impl::classic_notificator::isWritten(std::string_view name) {
    return !impl_.writtenTracking || written_.contains(std::string(name));
}

// ---- construction ----

classic_interface::Impl::Impl(const std::string& id, classic_interface& owner_)
    : owner(&owner_),
      logger(linkwork::getLogger(fmt::format("ci_{}", id))),
      device(std::make_unique<KorvelFiscalPrinter>()) {
    logStartBanner();
    logger->set_level(spdlog::level::trace);
    logger->info("classic_interface()");
}

classic_interface::Impl::~Impl() {
    // An exception leaving a destructor would terminate the process, so a failing log write is
    // dropped here.
    try {
        logger->info("~classic_interface()");
    } catch (...) {
    }
}

// An empty function is allowed and switches the notification off, because written() tests the
// callback before calling it.
void classic_interface::Impl::setWrittenCallback(std::function<void(const std::string&)> callback) {
    writtenCallback = std::move(callback);
}

// ---- one method call ----

int classic_interface::Impl::runMethod(const char* name, void (Impl::*body)()) {
    try {
        beginCall();
        CallGuard guard(*this);
        // Declared after the guard, so it is destroyed first and the trace closes before endCall
        // runs. On a throw both are gone before a handler starts.
        CallTrace trace(logger, name, true, spdlog::level::trace);
        (this->*body)();
        // Reached only when the body returned normally, so it replaces whatever code the body left
        // in ResultCode.
        ResultCode.set(0);
        ResultCodeDescription.set(okResultDescription());
        return ResultCode.get();
    } catch (const BadCommandResultException& error) {
        return handleBadCommandResult(error, name);
    } catch (const std::exception& error) {
        return handleStdException(error, name);
    } catch (...) {
        return handleUnknownException(name);
    }
}

// Without this reset, a device text read during an earlier call would be logged as if it belonged
// to this one.
void classic_interface::Impl::beginCall() { errorDescriptionRead = false; }

void classic_interface::Impl::endCall() {
    if (writtenTracking) notificator.forgetWritten();
}

void classic_interface::Impl::checkResult(const BaseResponse& response) {
    checkResult(response.result());
}

// Returns only for code 0 and throws otherwise, so callers may read the answer's other fields
// right after it.
void classic_interface::Impl::checkResult(CommandResult result) {
    if (result.code == 0) {
        ResultCode.set(0);
        return;
    }
    // A code the driver made is described by the failure handler; the device is not asked.
    if (failureText(result) == FailureText::deviceLastError && errorDescriptionEnabled) {
        const auto answer = device->getNative().getLastErrorDescription();
        ErrorDescription.set(answer.error == 0 ? cp1251ToUtf8(answer.text) : std::string());
        errorDescriptionRead = answer.error == 0;
        // A device that lacks the query is not asked again while the flag stays false. The
        // parameter does not hide the namespace here, because lookup before "::" ignores
        // variables.
        if (answer.error == result::kCommandNotSupported) errorDescriptionEnabled = false;
    }
    throw BadCommandResultException(result.code, result.maker);
}

// The check comes first, so a refused command leaves the previous OperatorNumber in place.
void classic_interface::Impl::checkOperatorResult(const BaseOperatorNumberResponse& response) {
    checkResult(response);
    OperatorNumber.set(response.operatorNumber);
}

void classic_interface::Impl::runOperatorCommand(
    BaseOperatorNumberResponse (NativeFiscalPrinter::*command)()) {
    checkOperatorResult((device->getNative().*command)());
}

void classic_interface::Impl::runCommand(BaseResponse (NativeFiscalPrinter::*command)()) {
    checkResult((device->getNative().*command)());
}

void classic_interface::Impl::updateConnected() {
    Connected.set(device->getNative().getProtocol().isConnected());
}

// The failure handlers refresh Connected; a reconnection attempt that fails there must not
// turn the failure being reported into another one.
void classic_interface::Impl::refreshConnected() {
    try {
        updateConnected();
    } catch (const std::exception& error) {
        logger->error("connection state unknown: {}", error.what());
        Connected.set(false);
    }
}

// Leaves by exception, so nothing after a call to it runs, and properties set before it keep their
// new values.
void classic_interface::Impl::notSupported() {
    throw BadCommandResultException(result::kNotSupported);
}

int classic_interface::Impl::handleBadCommandResult(const BadCommandResultException& error,
                                                    const char* name) {
    logger->debug("{}() fail", name);
    // Passed as a string view, the text is logged as it is; braces inside it are not taken for
    // format placeholders.
    logger->error(spdlog::string_view_t(error.what()));
    if (errorDescriptionRead && !ErrorDescription.get().empty()) {
        logger->error("{}", ErrorDescription.get());
    }
    return reportFailure(error.result(), error.what());
}

// The exception's own text goes to the log alone; the client receives the general text of
// kUnknownError.
int classic_interface::Impl::handleStdException(const std::exception& error, const char* name) {
    logger->debug("{}() fail", name);
    logger->error(spdlog::string_view_t(error.what()));
    return reportFailure({result::kUnknownError, ResultMaker::driver},
                         errorText(result::kUnknownError, getLanguage()));
}

int classic_interface::Impl::handleUnknownException(const char* name) {
    logger->debug("{}() fail", name);
    const std::string text = errorText(result::kUnknownError, getLanguage());
    logger->error(spdlog::string_view_t(text));
    return reportFailure({result::kUnknownError, ResultMaker::driver}, text);
}

int classic_interface::Impl::reportFailure(CommandResult failure, const std::string& text) {
    // The device's last error, read by checkResult or left from before, would describe another
    // command than the one that failed.
    if (failureText(failure) == FailureText::driverText) ErrorDescription.set(text);
    ResultCode.set(failure.code);
    ResultCodeDescription.set(text);
    // Comes after the code and text are stored, and a std::exception from the connection check
    // ends in Connected being false, so the reported failure stands.
    refreshConnected();
    return ResultCode.get();
}

}  // namespace vestra
