#pragma once

#include <cstdint>

// The result codes that the code names: the driver's own (negative) and the device's (positive),
// each with its text in errorText(). A code the driver only passes on from the device keeps its
// number and needs no name here.
namespace vestra::result {

enum Code : std::int32_t {
    kOk = 0,

    // The driver's own.
    kIoError = -1,  // no answer, or the link failed
    kUnknownError = -8,
    kOutOfRange = -9,
    kProtocolError = -11,
    kNotSupported = -12,  // by the driver
    kServerConnectionFailed = -16,
    kNoPaper = -34,
    kUnableToReset = -35,
    kOperationTimeout = -50,

    // The device's.
    kIncorrectFsState = 2,
    kIncorrectParameterValue = 9,
    kSessionOver24Hours = 22,
    kIncorrectParameters = 51,
    kCommandNotSupported = 55,  // by the device
    kInvalidPassword = 79,
    kPrintingPreviousCommand = 80,
    kTableUndefined = 93,
    kFieldNotEditable = 122,
    kInvalidCommandLength = 126,
};

}  // namespace vestra::result
