#pragma once

#include "protocol/printer_protocol.hpp"

namespace vestra {

// Runs a command through its protocol and returns the response type its class is bound to
// (TemplateBaseCommand and its siblings name it as Command::Response). The caller may already
// hold the protocol lock.
template <class Command>
typename Command::Response execute(PrinterProtocol& protocol, const Command& command) {
    return protocol.execute<typename Command::Response>(command);
}

// The same for a command whose response type the caller names.
template <class R>
R executeAs(PrinterProtocol& protocol, const BaseCommand& command) {
    return protocol.execute<R>(command);
}

}  // namespace vestra
