#pragma once

// The two marking commands the documents send: binding a marking code to the item just
// registered (FF 67) and the state of the notification exchange (FF 68).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra::dapi {

// The check result block of a marking code, with its presence rules: the server fields follow
// as `serverFieldCount` and `serverError` allow.
struct MarkingCheckResult {
    std::uint8_t localResult = 0;
    std::uint8_t localError = 0;
    std::uint8_t markingType2 = 0;
    std::uint8_t serverFieldCount = 0;
    std::uint8_t serverError = 0;
    std::uint8_t serverStatus = 0;
    std::vector<std::uint8_t> serverData;
};

void readMarkingCheckResult(ByteStream& stream, MarkingCheckResult& result);

struct AssignMarkFields : BaseResponse, MarkingCheckResult {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, AssignMarkFields& response);

    // Little-endian as read; the device means the two bytes most significant first.
    std::uint16_t markingType = 0;
    std::uint8_t markingTypeEx = 0;
    bool hasCheckResult = false;
};

// FF 67: the code's length (one byte), its bytes, and the sign FF 00 00 00 when `osuSign`.
class AssignMarkCommand : public TemplatePasswordCommand<0xFF67, AssignMarkFields> {
  public:
    using Fields = AssignMarkFields;
    // The length travels in one byte.
    static constexpr std::size_t kMaxCodeSize = 255;

    // Throws OutOfRangeException (-9) for a code longer than kMaxCodeSize.
    AssignMarkCommand(std::uint32_t password, std::string markingCode, bool osuSign);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string markingCode;
    const bool osuSign;
};

struct MarkingNotificationsExchangeFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           MarkingNotificationsExchangeFields& response);

    // 0 no exchange, 1 reading started, 2 waiting for the confirmation.
    std::uint8_t state = 0;
    std::uint16_t queueSize = 0;
    std::uint32_t currentNumber = 0;
    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> currentDateTime{};
    std::uint8_t fillPercent = 0;
};

// FF 68.
class GetMarkingItemsNotificationsExchangeStateCommand
    : public TemplatePasswordCommand<0xFF68, MarkingNotificationsExchangeFields> {
  public:
    using Fields = MarkingNotificationsExchangeFields;
    using TemplatePasswordCommand::TemplatePasswordCommand;
};

}  // namespace vestra::dapi
