#include "device/failure_text.hpp"

namespace vestra {

FailureText failureText(CommandResult failure, bool laterCommands) {
    // A device's result code is one byte; 0 is no failure.
    if (failure.maker != ResultMaker::device || failure.code < 1 || failure.code > 255) {
        return FailureText::driverText;
    }
    return laterCommands ? FailureText::deviceCodeText : FailureText::deviceLastError;
}

}  // namespace vestra
