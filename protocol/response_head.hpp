#pragma once

#include <cstdint>

#include "messages/result_code.hpp"
#include "protocol/command_result.hpp"

namespace vestra {

class ByteStream;

// The head of every answer: the driver's or the device's result code and the echoed command
// code. Responses are plain values, copied and returned by value.
class BaseResponse {
  public:
    static constexpr std::uint16_t kNoCode = 0xFFFF;

    BaseResponse() = default;
    BaseResponse(const BaseResponse&) = default;
    BaseResponse(BaseResponse&&) = default;
    BaseResponse& operator=(const BaseResponse&) = default;
    BaseResponse& operator=(BaseResponse&&) = default;
    virtual ~BaseResponse();

    // Reads the echoed code and the result byte. True when the echo matches `expected` and the
    // result is 0, so the caller may go on with the fields; a wrong echo sets error to -11.
    static bool fillFields(ByteStream& stream, std::uint16_t expected, BaseResponse& response);

    // Throws BadCommandResultException with the result code and its maker when it is not 0.
    void throwOnError() const;

    CommandResult result() const { return {error, maker}; }

    std::int32_t error = result::kIoError;
    std::uint16_t code = kNoCode;
    // The device once its answer's result byte is read; the driver for every code of its own.
    ResultMaker maker = ResultMaker::driver;
};

}  // namespace vestra
