/*
 * Writes the command code, then the sub-code, before a subclass's argument.
 */
#include "protocol/service_command.hpp"

namespace vestra {

void ServiceCommand::serialize(ByteStream& stream, const ProtocolInfo*) const {
    writeCommandCode(stream, code);
    stream.write(&subCode, 1);
}

}  // namespace vestra
