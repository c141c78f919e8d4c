/*
 * Finds the password bytes in raw commands and their answers by looking at the request's code byte
 * and, for table access, at the table and field it addresses. Both functions append to the
 * caller's list and leave it unchanged for an empty request or any other code.
 */
#include "commands/secret_fields.hpp"

#include <algorithm>

#include "commands/shift_commands.hpp"
#include "commands/status_commands.hpp"
#include "commands/table_commands.hpp"

namespace vestra {

namespace {

// The field number lies after the table number, so this one size check covers both reads. The row
// is not examined: any user's row counts.
bool namesPasswordField(std::span<const std::uint8_t> request) {
    return request.size() > kTableFieldOffset &&
           isPasswordField(request[kTableNumberOffset], request[kTableFieldOffset]);
}

}  // namespace

void appendRawRequestSecrets(std::span<const std::uint8_t> request,
                             std::vector<SecretSpan>& spans) {
    if (request.empty()) return;
    const std::uint8_t code = request[0];
    if (code == WriteTableCommand::kCode && namesPasswordField(request) &&
        request.size() > kTableValueOffset) {
        spans.push_back({kTableValueOffset, request.size() - kTableValueOffset});
    } else if ((code == SetNewSCPasswordCommand::kCode || code == FiscalizationCommand::kCode) &&
               request.size() > kNewPassword.offset) {
        // A request cut short is covered as far as it goes: with 7 bytes, only the 2 from offset 5
        // are marked.
        spans.push_back({kNewPassword.offset,
                         std::min(kNewPassword.length, request.size() - kNewPassword.offset)});
    }
}

void appendRawAnswerSecrets(std::span<const std::uint8_t> request, std::vector<SecretSpan>& spans) {
    if (request.empty()) return;
    const std::uint8_t code = request[0];
    if (code == ReadTableCommand::kCode && namesPasswordField(request)) {
        spans.push_back(SecretSpan::answerFieldsOf(code));
    } else if (code == GetDeviceModelWideCommand::kCode) {
        spans.push_back(kWideModelPasswords);
    } else if (code == ReadFiscalizationParametrsCommand::kCode) {
        spans.push_back(kRegistrationPassword);
    }
}

}  // namespace vestra
