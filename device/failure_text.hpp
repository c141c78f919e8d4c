#pragma once

#include "protocol/command_result.hpp"

namespace vestra {

// What describes a failed result code to a user: the one rule the console and the classic
// interface both follow.
//
// The device can describe only a code it answered itself. A code the driver made (a request
// refused before it went out, such as one longer than the frame; no answer; an answer it could
// not read) or its caller made (a refused argument) is described by the driver's own text, and
// the device is not asked: its last error belongs to some other command, often one that
// succeeded, and would read "no errors" beside the failure.
enum class FailureText {
    // The device answered the last command it was sent with the code: its last error.
    deviceLastError,
    // The device answered an earlier command with the code and others followed: its text of the
    // code itself.
    deviceCodeText,
    // The driver's own text of the code; the device is not asked.
    driverText,
};

// `laterCommands`: commands went to the device after the one that failed.
FailureText failureText(CommandResult failure, bool laterCommands = false);

}  // namespace vestra
