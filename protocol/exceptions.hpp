#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "protocol/command_result.hpp"

namespace vestra {

// The driver's failure family. Every member carries a result code in the same number space as
// command results (1..255 device codes, negative values the driver's own), so a boundary can
// catch `Exception` once and still hand back the code. Its maker is the driver unless the code
// is a device's answer passed on.
class Exception : public std::exception {
  public:
    Exception(std::int32_t code, std::string message, ResultMaker maker = ResultMaker::driver);
    ~Exception() override;

    const char* what() const noexcept override;
    std::int32_t code() const noexcept { return code_; }
    ResultMaker maker() const noexcept { return maker_; }
    CommandResult result() const noexcept { return {code_, maker_}; }

  private:
    std::int32_t code_;
    ResultMaker maker_;
    // Shared so that copying an exception while it is being thrown never allocates.
    std::shared_ptr<const std::string> message_;
};

// A result code of the device or of the driver; from a code alone the text is the catalogue's
// error text of that code in the current language.
class BadCommandResultException : public Exception {
  public:
    explicit BadCommandResultException(std::int32_t code);
    // A result with the catalogue's text, passed on from a response that knows its maker.
    BadCommandResultException(std::int32_t code, ResultMaker maker);
    BadCommandResultException(std::int32_t code, std::string message);
    ~BadCommandResultException() override;
};

// A value outside its field, range or buffer; always code -9.
class OutOfRangeException : public BadCommandResultException {
  public:
    explicit OutOfRangeException(std::string message);
    ~OutOfRangeException() override;
};

// Errors in the logic of building a document (11 unknown TLV tag, 12 value not convertible);
// from a code alone the text is the catalogue's logic-error text in the current language.
class LogicException : public Exception {
  public:
    explicit LogicException(std::int32_t code);
    LogicException(std::int32_t code, std::string message);
    ~LogicException() override;
};

}  // namespace vestra
