/*
 * Decodes the answers to the fiscal storage status queries. Each fillFields first lets
 * BaseResponse read the common start of the answer and returns false at once if that fails. It
 * then takes its own fields from the same stream, in wire order. Nothing in the answer names a
 * field, so moving or dropping one read shifts every value after it. Member types set the widths
 * of numbers and byte arrays, while texts need a width constant.
 */
#include "commands/fs_status_commands.hpp"

namespace vestra {

namespace {

constexpr std::size_t kFsNumberWidth = 16;
constexpr std::size_t kFsVersionWidth = 16;

// Shared by the status and the number answers, so both give the same string for the same storage
// and can be compared directly.
void readFsNumber(ByteStream& stream, std::string& target) {
    readTextField(stream, target, kFsNumberWidth);
    // Trimming follows the read because the stream has to move past all 16 bytes: 14 characters
    // and two blanks give a 14-character string, and the next field still starts in the right
    // place.
    trimRight(target);
}

}  // namespace

// The part after the common start is 30 bytes: five single bytes, 5 of date and time, 16 of number
// and 4 of document number.
bool GetFsStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          GetFsStatusCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.lifeState);
    readField(stream, r.currentDocument);
    readField(stream, r.documentData);
    readField(stream, r.sessionState);
    readField(stream, r.warningFlags);
    // The bytes are kept undecoded, so adding 2000 to the first one is left to the caller.
    readField(stream, r.dateTime);
    readFsNumber(stream, r.fsNumber);
    readField(stream, r.lastDocumentNumber);
    return true;
}

bool GetFsNumberCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          GetFsNumberCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readFsNumber(stream, r.fsNumber);
    return true;
}

bool GetFsDurationCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                            GetFsDurationCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.endOfLife);
    readField(stream, r.registrationsLeft);
    readField(stream, r.registrationsCount);
    return true;
}

bool GetFsVersionInfoCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               GetFsVersionInfoCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    // Not trimmed, unlike the storage number, so a comparison with a shorter text has to allow for
    // trailing blanks.
    readTextField(stream, r.version, kFsVersionWidth);
    readField(stream, r.isDebug);
    return true;
}

// Takes 1 + 1 + 2 + 4 + 5 = 13 bytes after the common start.
bool GetInfoExchangeStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    GetInfoExchangeStatusCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.exchangeStatus);
    readField(stream, r.messageReadingState);
    readField(stream, r.messageCount);
    readField(stream, r.firstDocumentNumber);
    readField(stream, r.firstDocumentDateTime);
    return true;
}

bool GetFdWithoutTicketCountCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                      GetFdWithoutTicketCountCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.unconfirmedCount);
    return true;
}

bool GetSessionParametrsCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetSessionParametrsCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.sessionState);
    // This two-byte number directly follows a single byte on the wire, while the struct may have
    // padding there. Reading field by field avoids depending on the struct's memory layout.
    readField(stream, r.sessionNumber);
    readField(stream, r.receiptNumber);
    return true;
}

}  // namespace vestra
