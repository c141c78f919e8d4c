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

// ---- Answers -------------------------------------------------------------------------------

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

// FF 69.
struct MarkingCodeDecisionFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           MarkingCodeDecisionFields& r);

    std::uint8_t answerByte = 0;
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

// ---- Commands ------------------------------------------------------------------------------

// FF 61: the FS checks a marking code. The code and the TLV data travel with one-byte lengths;
// either longer than 255 bytes is refused (-9) unsent, since its length would wrap.
class CheckMarkingItemCommand : public PasswordCommand {
  public:
    struct FFD_1_2_Answer : BaseResponse, MarkingCheckResult {
        static bool fillFields(ByteStream& stream, std::uint16_t expected, FFD_1_2_Answer& r);
    };
    using Response = FFD_1_2_Answer;
    static constexpr std::uint16_t kCode = 0xFF61;

    CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus, std::uint8_t checkMode,
                            std::vector<std::uint8_t> markingCode,
                            std::vector<std::uint8_t> tlvData);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t itemStatus;
    const std::uint8_t checkMode;
    const std::uint8_t codeLength;
    const std::uint8_t tlvLength;
    const std::vector<std::uint8_t> markingCode;
    const std::vector<std::uint8_t> tlvData;
};

using GetFNFreeMemoryCommand = TemplatePasswordCommand<0xFF63, FnFreeMemoryFields>;
using GetFNRandomSequenceCommand = TemplatePasswordCommand<0xFF65, FnRandomSequenceFields>;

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
        static bool fillFields(ByteStream& stream, std::uint16_t expected, Fields& r);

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

    const std::string markingCode;
    const bool osuSign;
};

using GetMarkingItemsNotificationsExchangeStateCommand =
    TemplatePasswordCommand<0xFF68, MarkingNotificationsExchangeStateFields>;
// FF 69: 1 accepts the checked code, 0 declines it, 2 clears the FS's marking buffer.
using AcceptOrDeclineMarkingCodeCommand =
    TemplatePasswordFieldsCommand<0xFF69, MarkingCodeDecisionFields, 1>;
using GetMarkingCheckStateCommand = TemplatePasswordCommand<0xFF70, MarkingCheckStateFields>;
using BeginMarkingCodeNotificationLoadingCommand =
    TemplatePasswordCommand<0xFF71, NotificationLoadingFields>;
using ReadNotificationBlockCommand = TemplatePasswordCommand<0xFF72, NotificationBlockFields>;
// FF 73: confirms that a notification (its number, then its checksum) was read whole.
using ConfirmNotificationReadCommand = TemplatePasswordFieldsCommand<0xFF73, BaseResponse, 4, 2>;

}  // namespace vestra
