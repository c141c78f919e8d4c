#pragma once

// Marking commands: goods with a marking code pass through the fiscal storage (FS), which
// checks each code, keeps the results and builds notifications about the codes sold; these
// are read out block by block for the marking server. The driver passes the codes, the
// check results and the notification bytes on as they stand.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// The check result of a marking code (FF 61, and the optional tail of FF 67). Which server
// fields are present depends on `serverFieldCount` and `serverError`; absent ones stay 0.
struct MarkingCheckResult {
    std::uint8_t localResult = 0;
    std::uint8_t localError = 0;
    std::uint8_t markingType2 = 0;
    std::uint8_t serverFieldCount = 0;
    std::uint8_t serverError = 0;
    std::uint8_t serverStatus = 0;
    // TLV data of the server's answer: every byte that follows.
    std::vector<std::uint8_t> serverData;
};

// Reads the check result at the read position; the server fields only where present.
void readMarkingCheckResult(ByteStream& stream, MarkingCheckResult& result);

// ---- Answers of the fixed-layout commands ---------------------------------------------------

struct FnFreeMemoryFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FnFreeMemoryFields& r);

    std::uint32_t firstResource = 0;
    std::uint32_t secondResource = 0;
};

struct FnRandomSequenceFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FnRandomSequenceFields& r);

    std::array<std::uint8_t, 16> randomSequence{};
};

struct MarkingNotificationsExchangeStateFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           MarkingNotificationsExchangeStateFields& r);

    // 0 no exchange, 1 reading of a notification started, 2 waiting for the confirmation.
    std::uint8_t state = 0;
    std::uint16_t queueSize = 0;
    std::uint32_t currentNumber = 0;
    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> currentDateTime{};
    std::uint8_t fillPercent = 0;
};

struct MarkingCheckStateFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, MarkingCheckStateFields& r);

    std::uint8_t checkState = 0;
    std::uint8_t notificationState = 0;
    // FS marking commands allowed now: bit 0 B1, 1 B2, 2 B3, 3 B5, 4 B6, bits 5 to 7 B7 with
    // its additional code.
    std::uint8_t commandFlags = 0;
    std::uint8_t savedResults = 0;
    std::uint8_t codesInNotification = 0;
    std::uint8_t storageLevel = 0;
    std::uint16_t notificationCount = 0;
};

struct NotificationLoadingFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           NotificationLoadingFields& r);

    std::uint16_t notificationCount = 0;
    std::uint32_t notificationNumber = 0;
    std::uint16_t notificationSize = 0;
};

struct NotificationBlockFields : BaseResponse {
    // Throws OutOfRangeException (-9) when fewer than `blockSize` bytes follow the header.
    static bool fillFields(ByteStream& stream, std::uint16_t expected, NotificationBlockFields& r);

    std::uint32_t notificationNumber = 0;
    std::uint16_t notificationSize = 0;
    std::uint16_t offset = 0;
    std::uint16_t blockSize = 0;
    std::vector<std::uint8_t> block;
};

// ---- Commands -------------------------------------------------------------------------------

// FF 61: the FS checks a marking code. The code and the TLV data travel with one-byte lengths;
// either longer than 255 bytes is refused (-9) unsent, since its length would wrap.
class CheckMarkingItemCommand : public PasswordCommand {
  public:
    struct FFD_1_2_Answer : BaseResponse, MarkingCheckResult {};
    using Response = FFD_1_2_Answer;
    static constexpr std::uint16_t kCode = 0xFF61;

    CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus, std::uint8_t checkMode,
                            std::vector<std::uint8_t> markingCode,
                            std::vector<std::uint8_t> tlvData);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    Response readResponse(ByteStream& stream) const;

    const std::uint8_t itemStatus;
    const std::uint8_t checkMode;
    const std::uint8_t codeLength;
    const std::uint8_t tlvLength;
    const std::vector<std::uint8_t> markingCode;
    const std::vector<std::uint8_t> tlvData;
};

class GetFNFreeMemoryCommand : public TemplatePasswordCommand<0xFF63, FnFreeMemoryFields> {
  public:
    using Fields = FnFreeMemoryFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

class GetFNRandomSequenceCommand : public TemplatePasswordCommand<0xFF65, FnRandomSequenceFields> {
  public:
    using Fields = FnRandomSequenceFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

// FF 66: authorises the driver to the FS. The 16 bytes are masked in traces like the password.
class AuthorizeToFnCommand : public PasswordCommand {
  public:
    using AuthData = std::array<std::uint8_t, 16>;
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF66;

    AuthorizeToFnCommand(std::uint32_t password, const AuthData& authData)
        : PasswordCommand(kCode, password), authData(authData) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;

    const AuthData authData;
};

// FF 67: binds a marking code (cp1251 bytes) to the item being registered; with `osuSign` the
// request carries the additional sign FF 00 00 00 after the code. A code longer than 255 bytes
// is refused (-9) unsent.
class AssignMarkCommand : public PasswordCommand {
  public:
    struct Fields : BaseResponse, MarkingCheckResult {
        // Read least significant byte first; the device means the two bytes the other way
        // round, so users swap them to get the number.
        std::uint16_t markingType = 0;
        std::uint8_t markingTypeEx = 0;
        // Whether the answer carried the check result block.
        bool hasCheckResult = false;
    };
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF67;
    static constexpr std::uint32_t kOsuSign = 255;

    AssignMarkCommand(std::uint32_t password, std::string markingCode, bool osuSign)
        : PasswordCommand(kCode, password), markingCode(std::move(markingCode)), osuSign(osuSign) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    Response readResponse(ByteStream& stream) const;

    const std::string markingCode;
    const bool osuSign;
};

class GetMarkingItemsNotificationsExchangeStateCommand
    : public TemplatePasswordCommand<0xFF68, MarkingNotificationsExchangeStateFields> {
  public:
    using Fields = MarkingNotificationsExchangeStateFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

// FF 69: 1 accepts the checked code, 0 declines it, 2 clears the FS's marking buffer.
class AcceptOrDeclineMarkingCodeCommand : public PasswordCommand {
  public:
    struct Fields : BaseResponse {
        static bool fillFields(ByteStream& stream, std::uint16_t expected, Fields& r);

        std::uint8_t answerByte = 0;
    };
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF69;

    AcceptOrDeclineMarkingCodeCommand(std::uint32_t password, std::uint8_t action)
        : PasswordCommand(kCode, password), action(action) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t action;
};

class GetMarkingCheckStateCommand
    : public TemplatePasswordCommand<0xFF70, MarkingCheckStateFields> {
  public:
    using Fields = MarkingCheckStateFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

class BeginMarkingCodeNotificationLoadingCommand
    : public TemplatePasswordCommand<0xFF71, NotificationLoadingFields> {
  public:
    using Fields = NotificationLoadingFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

class ReadNotificationBlockCommand
    : public TemplatePasswordCommand<0xFF72, NotificationBlockFields> {
  public:
    using Fields = NotificationBlockFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

// FF 73: confirms that a notification was read whole.
class ConfirmNotificationReadCommand
    : public TemplatePasswordFieldsCommand<0xFF73, BaseResponse, 4, 2> {
  public:
    ConfirmNotificationReadCommand(std::uint32_t password, std::uint32_t notificationNumber,
                                   std::uint16_t checksum)
        : TemplatePasswordFieldsCommand(password, notificationNumber, checksum),
          notificationNumber(notificationNumber),
          checksum(checksum) {}

    const std::uint32_t notificationNumber;
    const std::uint16_t checksum;
};

}  // namespace vestra
