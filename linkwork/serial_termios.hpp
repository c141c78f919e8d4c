#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>

#include "linkwork/serial_line_settings.hpp"

// Line settings of a POSIX serial port. Each setter changes one setting of a termios state
// and returns an empty text on success, else the text of the failure ("set_option: " and the
// system's reason, or "invalid character_size value").
namespace linkwork::serial_termios {

// The POSIX speed constant of a rate in bits per second; B0 when there is none.
speed_t speedOf(std::int32_t baudRate);

std::string setBaudRate(termios& state, std::int32_t baudRate);
// Mark and space parity use CMSPAR: the parity bit is sent and checked as a constant.
std::string setParity(termios& state, Parity parity);
// Linux has no one-and-a-half stop bits; that setting is refused rather than replaced.
std::string setStopBits(termios& state, StopBits stopBits);
std::string setFlowControl(termios& state, FlowControl flowControl);
// Fails with "invalid character_size value" outside 5 to 8.
std::string setCharacterSize(termios& state, std::int32_t dataBits);

// Reads the port's state, applies one setter and writes the state back. The state is read
// again afterwards: a port that silently kept another speed (or dropped CMSPAR) counts as a
// refusal. The result is empty on success, else the setter's text or "set_option: " and the
// system's reason.
std::string applyToPort(int fd, const std::function<std::string(termios&)>& change);

}  // namespace linkwork::serial_termios
