/*
 * Builds the exceptions that carry a result code together with its text. Constructors given only a
 * code look the text up in the current language at construction, so a later language change leaves
 * an existing exception's text as it was.
 */
#include "protocol/exceptions.hpp"

#include <utility>

#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"

namespace vestra {

Exception::Exception(std::int32_t code, std::string message, ResultMaker maker)
    : code_(code),
      maker_(maker),
      message_(std::make_shared<const std::string>(std::move(message))) {}

Exception::~Exception() = default;

// The pointer stays valid while this exception or a copy of it lives, since copies share the one
// string.
const char* Exception::what() const noexcept { return message_->c_str(); }

BadCommandResultException::BadCommandResultException(std::int32_t code)
    : Exception(code, errorText(code, getLanguage())) {}

BadCommandResultException::BadCommandResultException(std::int32_t code, ResultMaker maker)
    : Exception(code, errorText(code, getLanguage()), maker) {}

BadCommandResultException::BadCommandResultException(std::int32_t code, std::string message)
    : Exception(code, std::move(message)) {}

BadCommandResultException::~BadCommandResultException() = default;

OutOfRangeException::OutOfRangeException(std::string message)
    : BadCommandResultException(result::kOutOfRange, std::move(message)) {}

OutOfRangeException::~OutOfRangeException() = default;

// Uses the logic-error texts, a separate lookup from the one for command results.
LogicException::LogicException(std::int32_t code)
    : Exception(code, logicErrorText(code, getLanguage())) {}

LogicException::LogicException(std::int32_t code, std::string message)
    : Exception(code, std::move(message)) {}

LogicException::~LogicException() = default;

}  // namespace vestra
