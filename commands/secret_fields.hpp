#pragma once

// Values that are passwords wherever they travel, known by what they are: the password field of
// the users' table, and the passwords inside the answers of the wide model request and of a past
// registration's parameters. The typed commands declare their secret bytes from here and so does
// a raw command, which may carry any of them as plain bytes; the classic interface and the
// console mask the same values in lines of their own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/protocol_command.hpp"

namespace vestra {

// Table 2 holds one row per user (the operators, row 30 the system administrator); field 1 is
// that user's password.
inline constexpr std::uint8_t kPasswordTable = 2;
inline constexpr std::uint8_t kPasswordField = 1;

constexpr bool isPasswordField(std::int64_t table, std::int64_t field) {
    return table == kPasswordTable && field == kPasswordField;
}

// Offsets from the first code byte (answers: the echoed code, the result byte, the fields).
// A table read or write (1F, 1E): code, password, table (1 byte), row (2), field (1), then
// (1E) the value.
inline constexpr std::size_t kTableNumberOffset = 5;
inline constexpr std::size_t kTableFieldOffset = 8;
inline constexpr std::size_t kTableValueOffset = 9;
// F7's answer: the default tax inspector's and system administrator's passwords.
inline constexpr SecretSpan kWideModelPasswords{2 + 15, 8};
// 69's answer: the tax inspector's password set at that registration.
inline constexpr SecretSpan kRegistrationPassword{2, 4};
// The new password that F3 (service centre) and 65 (registration) carry after the operator's.
inline constexpr SecretSpan kNewPassword{5, 4};

// The secret bytes of a raw command given as its request bytes (code bytes first), and of its
// answer, as the typed command of the same code declares them. The operator password after the
// code is the raw command's own business.
void appendRawRequestSecrets(std::span<const std::uint8_t> request, std::vector<SecretSpan>& spans);
void appendRawAnswerSecrets(std::span<const std::uint8_t> request, std::vector<SecretSpan>& spans);

}  // namespace vestra
