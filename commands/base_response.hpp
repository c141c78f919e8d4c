#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

// Field readers for answers. Each reads at the read position and throws what the stream throws
// when the answer is shorter than the field (-9 for numbers and bytes, -11 for texts).

// `width` bytes, least significant first, into an integer of at least that width.
template <class T>
void readField(ByteStream& stream, T& target, std::size_t width = sizeof(T)) {
    target = static_cast<T>(stream.readUint(width));
}

// A device date or time group kept as its bytes.
template <std::size_t N>
void readField(ByteStream& stream, std::array<std::uint8_t, N>& target) {
    stream.read(target.data(), N);
}

// A text field of exactly `width` bytes; the text stops at the first zero byte.
void readTextField(ByteStream& stream, std::string& target, std::size_t width);
// Everything left in the answer, as text (up to a zero byte) or as bytes.
void readRestAsText(ByteStream& stream, std::string& target);
void readRestAsBytes(ByteStream& stream, std::vector<std::uint8_t>& target);

// Remove C-locale white space at one end, in place.
void trimRight(std::string& text);
void trimLeft(std::string& text);

// Answer of many printing, receipt, report and setting commands.
struct BaseOperatorNumberResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           BaseOperatorNumberResponse& response);

    std::uint8_t operatorNumber = 0;
};

// Answer of the cash-in and cash-out commands and of printing a document header.
struct BaseOperatorDocumentNumberResponse : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           BaseOperatorDocumentNumberResponse& response);

    std::uint16_t documentNumber = 0;
};

// Answer of the receipt-closing commands.
struct MoneyChangeResponse : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           MoneyChangeResponse& response);

    // A 5-byte amount in hundredths.
    std::uint64_t change = 0;
};

// Answer of the registration report commands.
struct FdNumberFiscalMarkResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FdNumberFiscalMarkResponse& response);

    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
};

// Answer of the fiscalization command.
struct FiscalizationResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FiscalizationResponse& response);

    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistrations = 0;
    std::uint16_t sessionNumber = 0;
    // Day, month, year minus 2000.
    std::array<std::uint8_t, 3> date{};
};

// Answer of the range query and the two ranged fiscal reports.
struct RangedFiscalReportResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           RangedFiscalReportResponse& response);

    // Day, month, year minus 2000.
    std::array<std::uint8_t, 3> firstSessionDate{};
    std::array<std::uint8_t, 3> lastSessionDate{};
    std::uint16_t firstSessionNumber = 0;
    std::uint16_t lastSessionNumber = 0;
};

// The registration data the fiscal storage holds, in a short (48-byte) or a long (64-byte)
// form; the long one is told by its length.
struct FsFiscalResultsResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FsFiscalResultsResponse& response);

    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> dateTime{};
    std::string inn;
    std::string rnm;
    std::uint8_t taxCode = 0;
    std::uint8_t workMode = 0;
    std::uint8_t reasonCode = 0;
    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
    bool isFfd12 = false;
    std::uint8_t workModeExt = 0;
    std::uint32_t extendedReasonCode = 0;
    std::string innOfd;
};

}  // namespace vestra
