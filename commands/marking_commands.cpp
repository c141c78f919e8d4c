/*
 * Turns marking commands into request bytes and their answers into response fields. Each
 * fillFields lets the base part read first and goes on only if that returns true; otherwise its
 * own fields keep their values. The reads share one stream position, so their order is the wire
 * order. The FF 61 and FF 67 answers use one common reader for the check result, where values read
 * early decide which fields follow.
 */
#include "commands/marking_commands.hpp"

#include <string>

#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// Server error codes that steer how much of the check result follows.
constexpr std::uint8_t kServerOk = 0x00;
constexpr std::uint8_t kServerStatusOnly = 0x20;

constexpr std::size_t kMaxLengthByte = 0xFF;

// A one-byte length field must hold the length itself: a wrapped one would make the FS take
// the code or the TLV data as other bytes.
void checkLengthByte(std::size_t size, const char* what) {
    // 255 still passes; 256 is refused, as its low byte alone would be 0.
    if (size > kMaxLengthByte) {
        throw OutOfRangeException(std::string(what) + " of " + std::to_string(size) +
                                  " bytes does not fit its one-byte length");
    }
}

}  // namespace

// For example, 00 00 05 03 00 0F 01 02 gives serverFieldCount 3, serverError 0 and serverStatus
// 0F, and leaves 01 02 for serverData.
void readMarkingCheckResult(ByteStream& stream, MarkingCheckResult& r) {
    readField(stream, r.localResult);
    readField(stream, r.localError);
    readField(stream, r.markingType2);
    readField(stream, r.serverFieldCount);
    // The server fields are optional: one that the count announces but the answer lacks stays
    // 0 rather than failing the whole check result.
    if (r.serverFieldCount == 0 || stream.available() == 0) return;
    readField(stream, r.serverError);
    if (r.serverFieldCount > 1 && stream.available() > 0 &&
        (r.serverError == kServerStatusOnly || r.serverError == kServerOk)) {
        readField(stream, r.serverStatus);
    }
    // Data is taken only after 00: with 20 and a count of 3 the status is read but serverData is
    // left alone. This read takes the rest of the stream, so it has to come last.
    if (r.serverFieldCount > 2 && r.serverError == kServerOk) {
        readRestAsBytes(stream, r.serverData);
    }
}

bool FnFreeMemoryFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                    FnFreeMemoryFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.firstResource);
    readField(stream, r.secondResource);
    return true;
}

bool FnRandomSequenceFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                        FnRandomSequenceFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.randomSequence);
    return true;
}

bool MarkingNotificationsExchangeStateFields::fillFields(
    ByteStream& stream, std::uint16_t expected, MarkingNotificationsExchangeStateFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.state);
    readField(stream, r.queueSize);
    readField(stream, r.currentNumber);
    readField(stream, r.currentDateTime);
    readField(stream, r.fillPercent);
    return true;
}

bool MarkingCheckStateFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                         MarkingCheckStateFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.checkState);
    readField(stream, r.notificationState);
    readField(stream, r.commandFlags);
    readField(stream, r.savedResults);
    readField(stream, r.codesInNotification);
    readField(stream, r.storageLevel);
    readField(stream, r.notificationCount);
    return true;
}

bool NotificationLoadingFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           NotificationLoadingFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.notificationCount);
    readField(stream, r.notificationNumber);
    readField(stream, r.notificationSize);
    return true;
}

bool MarkingCodeDecisionFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           MarkingCodeDecisionFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.answerByte);
    return true;
}

bool NotificationBlockFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                         NotificationBlockFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.notificationNumber);
    readField(stream, r.notificationSize);
    readField(stream, r.offset);
    readField(stream, r.blockSize);
    // The 16-bit count just read sizes the buffer, so it holds at most 65535 bytes.
    std::vector<std::uint8_t> block(r.blockSize);
    // An empty vector may have a null data pointer, so a block of size 0 skips the read.
    if (!block.empty()) stream.read(block.data(), block.size());
    r.block = std::move(block);
    return true;
}

// Members are initialised in declaration order, and the class declares the lengths ahead of the
// vectors, so both sizes are taken before the parameters are moved from. Keep that order. An
// oversized code gets a wrapped length here, 300 giving 44, and is refused in serialize.
CheckMarkingItemCommand::CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus,
                                                 std::uint8_t checkMode,
                                                 std::vector<std::uint8_t> markingCode,
                                                 std::vector<std::uint8_t> tlvData)
    : PasswordCommand(kCode, password),
      itemStatus(itemStatus),
      checkMode(checkMode),
      codeLength(static_cast<std::uint8_t>(markingCode.size())),
      tlvLength(static_cast<std::uint8_t>(tlvData.size())),
      markingCode(std::move(markingCode)),
      tlvData(std::move(tlvData)) {}

void CheckMarkingItemCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // Tests the vectors, not the stored length bytes, which would fit even after wrapping. Both
    // checks precede the first write, so a refused command adds nothing to the stream.
    checkLengthByte(markingCode.size(), "marking code");
    checkLengthByte(tlvData.size(), "TLV data");
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, itemStatus, 1);
    writeFixedField(stream, checkMode, 1);
    writeFixedField(stream, codeLength, 1);
    writeFixedField(stream, tlvLength, 1);
    stream.write(markingCode);
    stream.write(tlvData);
}

bool CheckMarkingItemCommand::FFD_1_2_Answer::fillFields(ByteStream& stream, std::uint16_t expected,
                                                         FFD_1_2_Answer& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readMarkingCheckResult(stream, r);
    return true;
}

void AuthorizeToFnCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(authData.data(), authData.size());
}

void AuthorizeToFnCommand::appendSecretSpans(std::vector<SecretSpan>& spans) const {
    PasswordCommand::appendSecretSpans(spans);
    // Must mirror the layout in serialize: command code, four password bytes, then the data. With
    // a two-byte code the span starts at offset 6 and covers 16 bytes. A field inserted before the
    // data has to move this offset too.
    spans.push_back(SecretSpan{commandCodeSize(code) + 4, authData.size()});
}

void AssignMarkCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    checkLengthByte(markingCode.size(), "marking code");
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, markingCode.size(), 1);
    stream.write(markingCode.data(), markingCode.size());
    // The length byte above counts the code alone, not these four bytes.
    if (osuSign) writeFixedField(stream, kOsuSign, 4);
}

bool AssignMarkCommand::Fields::fillFields(ByteStream& stream, std::uint16_t expected, Fields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.markingType);
    readField(stream, r.markingTypeEx);
    // The check result block starts with four fixed bytes; fewer mean there is none.
    if (stream.available() < 4) return true;
    // Tells a block of zeros from an absent one, since both leave the result fields at 0.
    r.hasCheckResult = true;
    readMarkingCheckResult(stream, r);
    return true;
}

}  // namespace vestra
