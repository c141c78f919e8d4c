/*
 * Builds the request that binds a marking code and decodes the replies of both marking commands.
 * Replies are read strictly in wire order from one stream, the common response part first; how
 * much of a check result follows depends on values already read.
 */
#include "dapi/marking_commands.hpp"

#include <fmt/core.h>

#include <utility>

#include "protocol/exceptions.hpp"

namespace vestra::dapi {

void readMarkingCheckResult(ByteStream& stream, MarkingCheckResult& result) {
    readField(stream, result.localResult);
    readField(stream, result.localError);
    readField(stream, result.markingType2);
    readField(stream, result.serverFieldCount);
    // Without server fields the remaining members keep their previous values.
    if (result.serverFieldCount == 0) return;
    readField(stream, result.serverError);
    // With a count of 3 and error 0x20 the status is read but the data is not; with error 0 both
    // are.
    if (result.serverFieldCount > 1 && (result.serverError == 0x20 || result.serverError == 0)) {
        readField(stream, result.serverStatus);
    }
    if (result.serverFieldCount > 2 && result.serverError == 0) {
        // Takes whatever is left in the stream, so nothing can be read after it.
        readRestAsBytes(stream, result.serverData);
    }
}

bool AssignMarkFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                  AssignMarkFields& response) {
    // On false the fields below are left unread.
    if (!BaseResponse::fillFields(stream, expected, response)) return false;
    readField(stream, response.markingType);
    readField(stream, response.markingTypeEx);
    // Four bytes cover the block's four leading one-byte fields; a shorter remainder means no
    // check result.
    if (stream.available() >= 4) {
        response.hasCheckResult = true;
        readMarkingCheckResult(stream, response);
    }
    return true;
}

AssignMarkCommand::AssignMarkCommand(std::uint32_t password, std::string markingCode, bool osuSign)
    : TemplatePasswordCommand(password), markingCode(std::move(markingCode)), osuSign(osuSign) {
    // The member must be named through `this`: the parameter of the same name has already been
    // moved from.
    if (this->markingCode.size() > kMaxCodeSize) {
        throw OutOfRangeException(fmt::format("marking code: {} bytes, the field takes at most {}",
                                              this->markingCode.size(), kMaxCodeSize));
    }
}

void AssignMarkCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    // Fits one byte because the constructor limits the size; a 31-byte code is sent as 1F and then
    // its bytes.
    stream.writeUint(markingCode.size(), 1);
    stream.write(markingCode.data(), markingCode.size());
    if (osuSign) stream.writeUint(0xFF, 4);
}

bool MarkingNotificationsExchangeFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    MarkingNotificationsExchangeFields& response) {
    // The fields follow only if the common part was accepted, and their order is the wire layout.
    if (!BaseResponse::fillFields(stream, expected, response)) return false;
    readField(stream, response.state);
    readField(stream, response.queueSize);
    readField(stream, response.currentNumber);
    readField(stream, response.currentDateTime);
    readField(stream, response.fillPercent);
    return true;
}

}  // namespace vestra::dapi
