#pragma once

#include <concepts>
#include <cstdint>

#include "protocol/byte_stream.hpp"
#include "protocol/printer_protocol.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

// Whether `Command` reads its answer itself: readResponse, for answers whose reading needs the
// request's arguments (as FF 31 needs the requested size).
template <class Command>
concept ReadsItsAnswer = requires(const Command& command, ByteStream& stream) {
    { command.readResponse(stream) } -> std::same_as<typename Command::Response>;
};

// Reads `command`'s answer at the stream's read position: by the command's readResponse where
// it has one, else by its response's fillFields.
template <class Command>
typename Command::Response readAnswer(const Command& command, ByteStream& stream) {
    if constexpr (ReadsItsAnswer<Command>) {
        return command.readResponse(stream);
    } else {
        typename Command::Response answer;
        Command::Response::fillFields(stream, command.code, answer);
        return answer;
    }
}

// Runs a command whose answer its readResponse reads. The caller may already hold the protocol
// lock.
template <ReadsItsAnswer Command>
typename Command::Response executeWithCommandReader(PrinterProtocol& protocol,
                                                    const Command& command) {
    using R = typename Command::Response;
    struct Working : R {
        const Command* command = nullptr;
    };
    Working working;
    working.command = &command;
    protocol.runCommand(command, working,
                        [](ByteStream& stream, std::uint16_t, BaseResponse& target) {
                            auto& w = static_cast<Working&>(target);
                            static_cast<R&>(w) = w.command->readResponse(stream);
                        });
    return static_cast<R&&>(working);
}

// Runs a command through its protocol and returns the response type its class is bound to
// (TemplateBaseCommand and its siblings name it as Command::Response), read by the command's
// readResponse where it has one, else by the response's fillFields. The caller may already
// hold the protocol lock.
template <class Command>
typename Command::Response execute(PrinterProtocol& protocol, const Command& command) {
    if constexpr (ReadsItsAnswer<Command>) {
        return executeWithCommandReader(protocol, command);
    } else {
        return protocol.execute<typename Command::Response>(command);
    }
}

// The same for a command whose response type the caller names.
template <class R>
R executeAs(PrinterProtocol& protocol, const BaseCommand& command) {
    return protocol.execute<R>(command);
}

}  // namespace vestra
