/*
 * Checks that an answer echoes the command that was sent, and turns a non-zero result into an
 * exception on request. fillFields() consumes the head from the stream, leaving it at the
 * command's own fields on success; throwOnError() works from the stored code and maker.
 */
#include "protocol/response_head.hpp"

#include <spdlog/logger.h>

#include "linkwork/hot_path.hpp"
#include "messages/result_code.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/free_function_logger.hpp"

namespace vestra {

VESTRA_HOT BaseResponse::~BaseResponse() = default;

VESTRA_HOT bool BaseResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                         BaseResponse& response) {
    std::int32_t first = 0;
    stream.read(first);
    if (first == 0xFF) {
        std::int32_t low = 0;
        stream.read(low);
        // FF announces a two-part code: FF then 45 gives 0xFF45.
        response.code = static_cast<std::uint16_t>(0xFF00 + low);
    } else {
        response.code = static_cast<std::uint16_t>(first);
    }
    // A fiscal-storage echo of the wrong command leaves the result byte unread: it belongs to
    // an answer this reader does not understand.
    if (first != 0xFF || response.code == expected) {
        stream.read(response.error);
        if (response.code == expected) {
            // Set for a non-zero result too, so throwOnError() names the device as its source.
            response.maker = ResultMaker::device;
            return response.error == 0;
        }
    }
    static const auto logger = makeFreeFunctionLogger("vestra::BaseResponse::fillFields");
    // The logger is created once, at the first mismatch, but its level is applied again on each
    // one.
    applyFreeFunctionLevel(*logger);
    logger->error("expected command code {:02X}, got {:02X}", expected, response.code);
    response.error = result::kProtocolError;
    response.maker = ResultMaker::driver;
    return false;
}

void BaseResponse::throwOnError() const {
    if (error != 0) {
        throw BadCommandResultException(error, maker);
    }
}

}  // namespace vestra
