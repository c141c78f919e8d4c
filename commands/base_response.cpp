/*
 * Decodes device answers into response structs. Each fillFields first lets its base read the head;
 * if that returns false, it stops there, and its own fields keep their former values. Otherwise
 * the fields are read one after another from the shared stream position, so the order of the reads
 * is the layout of the answer. The text helpers set the string size on the stream just before each
 * read.
 */
#include "commands/base_response.hpp"

#include <cctype>

#include "linkwork/hot_path.hpp"

namespace vestra {

namespace {

// The cast is needed because std::isspace is undefined for negative values, which a plain char
// above 0x7F can have.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void readTrimmedText(ByteStream& stream, std::string& target, std::size_t width) {
    readTextField(stream, target, width);
    trimRight(target);
    trimLeft(target);
}

// The sum of the short form's fields: 5 + 12 + 20 + 1 + 1 + 1 + 4 + 4 = 48 bytes.
constexpr std::size_t kFsResultsShortForm = 48;

}  // namespace

void readTextField(ByteStream& stream, std::string& target, std::size_t width) {
    // The size is state of the stream, so it has to be set before the read that uses it.
    stream.setStringSize(StringSize(width));
    stream.readString(target);
}

void readRestAsText(ByteStream& stream, std::string& target) {
    readTextField(stream, target, stream.available());
}

void readRestAsBytes(ByteStream& stream, std::vector<std::uint8_t>& target) {
    // Bytes left from an earlier answer are dropped before the read.
    target.clear();
    stream.setStringSize(StringSize(stream.available()));
    stream.readBytes(target);
}

void trimRight(std::string& text) {
    while (!text.empty() && isSpace(text.back())) {
        text.pop_back();
    }
}

// Counts the leading blanks first and erases them in one step, so the remaining text is moved only
// once. A text of blanks alone becomes empty.
void trimLeft(std::string& text) {
    std::size_t n = 0;
    while (n < text.size() && isSpace(text[n])) {
        ++n;
    }
    text.erase(0, n);
}

VESTRA_HOT bool BaseOperatorNumberResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                                       BaseOperatorNumberResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Read before the fields of the derived answers, which call this function first and continue
    // at the position it leaves.
    readField(stream, response.operatorNumber);
    return true;
}

bool BaseOperatorDocumentNumberResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    BaseOperatorDocumentNumberResponse& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    readField(stream, response.documentNumber);
    return true;
}

bool MoneyChangeResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                     MoneyChangeResponse& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Five bytes go into a 64-bit integer, so the width is given explicitly; the default would
    // read eight. The bytes 10 27 00 00 00 give 10000, an amount of 100.00.
    readField(stream, response.change, 5);
    return true;
}

bool FdNumberFiscalMarkResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                            FdNumberFiscalMarkResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    readField(stream, response.fdNumber);
    readField(stream, response.fiscalMark);
    return true;
}

bool FiscalizationResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                       FiscalizationResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The widths come from the member types (1, 1, 2 and 3 bytes), so changing the type of a
    // member changes what is read from the answer.
    readField(stream, response.registrationNumber);
    readField(stream, response.freeRegistrations);
    readField(stream, response.sessionNumber);
    readField(stream, response.date);
    return true;
}

bool RangedFiscalReportResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                            RangedFiscalReportResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Both dates come before both session numbers; the pairs are not interleaved.
    readField(stream, response.firstSessionDate);
    readField(stream, response.lastSessionDate);
    readField(stream, response.firstSessionNumber);
    readField(stream, response.lastSessionNumber);
    return true;
}

bool FsFiscalResultsResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                         FsFiscalResultsResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Must be taken before the first field is read, since available() shrinks with every read.
    const bool longForm = stream.available() > kFsResultsShortForm;
    readField(stream, response.dateTime);
    readTrimmedText(stream, response.inn, 12);
    readTrimmedText(stream, response.rnm, 20);
    readField(stream, response.taxCode);
    readField(stream, response.workMode);
    if (longForm) {
        // The long form puts an extra mode byte, the 12-byte innOfd and a 4-byte reason here in
        // place of the 1-byte reason, 16 bytes more in all: 48 - 1 + 17 = 64.
        readField(stream, response.workModeExt);
        readTrimmedText(stream, response.innOfd, 12);
        readField(stream, response.extendedReasonCode);
        readField(stream, response.fdNumber);
        readField(stream, response.fiscalMark);
        response.isFfd12 = true;
        // Each branch resets the fields that only the other form carries, so a response object
        // filled twice does not keep values from the earlier answer.
        response.reasonCode = 0;
    } else {
        readField(stream, response.reasonCode);
        readField(stream, response.fdNumber);
        readField(stream, response.fiscalMark);
        response.isFfd12 = false;
        response.workModeExt = 0;
        response.innOfd.clear();
        response.extendedReasonCode = 0;
    }
    return true;
}

}  // namespace vestra
