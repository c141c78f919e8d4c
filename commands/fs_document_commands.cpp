/*
 * Turns fiscal storage document answers into response structs and writes the requests that need
 * more than plain fixed fields. Each fillFields first lets a base read the start of the answer
 * and, when that returns false, stops with its own fields untouched. After that it reads in wire
 * order, so the order of the reads is the layout. Each serialize writes its base's part first and
 * its own fields after it, which is how the re-registration request extends the registration one.
 */
#include "commands/fs_document_commands.hpp"

#include <string>

#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// A fixed text field filled up with blanks; a text longer than the field is refused, not cut.
void writeBlankPaddedField(ByteStream& stream, const std::string& text, std::size_t width,
                           const char* name) {
    // A 13-byte INN throws here, while a 10-byte one passes and gets two blanks at its end.
    if (text.size() > width) {
        throw OutOfRangeException(std::string(name) + " is " + std::to_string(text.size()) +
                                  " bytes long; the field holds " + std::to_string(width));
    }
    std::string padded = text;
    padded.resize(width, ' ');
    // The padded text is now exactly as long as the size set here: 12 for the INN, 20 for the
    // registration number.
    stream.setStringSize(StringSize(width));
    stream.writeString(padded);
}

constexpr std::size_t kInnWidth = 12;
constexpr std::size_t kRnmWidth = 20;

// Type 1 and 11 documents: the registration data after the head.
void readRegistration(ByteStream& stream, FoundFiscalDocFields& r) {
    // These four fields take 34 bytes (12 + 20 + 1 + 1). The callers tell the short form from the
    // long one by what is left after them, so the reads here must match the wire exactly.
    readTextField(stream, r.inn, kInnWidth);
    readTextField(stream, r.rnm, kRnmWidth);
    readField(stream, r.taxCode);
    readField(stream, r.workMode);
}

// The long forms' tail: extended work modes and the OFD's INN.
constexpr std::size_t kLongRegistrationTail = 1 + kInnWidth;

}  // namespace

bool FsCorrectionReceiptFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           FsCorrectionReceiptFields& r) {
    // Calls BaseResponse and passes over the direct base: this answer has no operator byte, and
    // reading one would shift every number after it.
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.receiptNumber);
    readField(stream, r.fdNumber);
    readField(stream, r.fiscalMark);
    return true;
}

bool FsCalculationReportFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           FsCalculationReportFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.fdNumber);
    readField(stream, r.fiscalMark);
    readField(stream, r.unconfirmedCount);
    readField(stream, r.firstUnconfirmedDate);
    return true;
}

bool CloseFsFiscalModeCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                CloseFsFiscalModeCommandFields& r) {
    // Here the operator's byte is in the answer, so the direct base has to take it before the
    // document number is read.
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.fdNumber);
    readField(stream, r.fiscalMark);
    return true;
}

bool FsTicketFields::fillFields(ByteStream& stream, std::uint16_t expected, FsTicketFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.ticketDateTime);
    readField(stream, r.ofdFiscalSign);
    readField(stream, r.fdNumber);
    return true;
}

bool FoundFiscalDocFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                      FoundFiscalDocFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.documentType);
    readField(stream, r.ticketReceived);
    readField(stream, r.dateTime);
    readField(stream, r.fdNumber);
    readField(stream, r.fiscalMark);
    // The 15 bytes read so far (1 + 1 + 5 + 4 + 4) are common to all types. A type without a case,
    // such as 7, ends with them: any tail stays unread and the result is still true.
    switch (r.documentType) {
        case 1:
            readRegistration(stream, r);
            // Only the remaining length marks the long form: 13 bytes (1 + 12). With any other
            // count workModeExt stays 0 and innOfd empty.
            if (stream.available() == kLongRegistrationTail) {
                readField(stream, r.workModeExt);
                readTextField(stream, r.innOfd, kInnWidth);
            }
            break;
        case 2:
        case 5:
            readField(stream, r.sessionNumber);
            break;
        case 3:
        case 4:
        case 31:
            readField(stream, r.operationType);
            // The amount takes 5 bytes on the wire, so the width is given explicitly for the
            // 8-byte member.
            readField(stream, r.operationAmount, 5);
            break;
        case 6:
            readTextField(stream, r.inn, kInnWidth);
            readTextField(stream, r.rnm, kRnmWidth);
            break;
        case 11:
            readRegistration(stream, r);
            // One byte left is the short form's reason code. 17 bytes (13 + 4) are the long form,
            // whose reason goes to extendedReasonCode while reasonCode stays 0. Any other count
            // sets none of these fields.
            if (stream.available() == 1) {
                readField(stream, r.reasonCode);
            } else if (stream.available() == kLongRegistrationTail + 4) {
                readField(stream, r.workModeExt);
                readTextField(stream, r.innOfd, kInnWidth);
                readField(stream, r.extendedReasonCode);
            }
            break;
        case 21:
            readField(stream, r.unconfirmedCount);
            stream.read(r.firstUnconfirmedDateTime.data(), 3);
            // Hour and minute follow the date only when exactly 2 bytes remain; otherwise both
            // keep their 0.
            if (stream.available() == 2) stream.read(r.firstUnconfirmedDateTime.data() + 3, 2);
            break;
        default:
            break;
    }
    return true;
}

void GenerateKktReportCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    writeBlankPaddedField(stream, inn, kInnWidth, "INN");
    writeBlankPaddedField(stream, rnm, kRnmWidth, "registration number");
    writeFixedField(stream, taxCode, 1);
    writeFixedField(stream, workMode, 1);
}

void GenerateNewKktReportCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // The command code comes from the constructor, so the base can write the whole FF 06 layout
    // for FF 34 too; the reason code must come after it.
    GenerateKktReportCommand::serialize(stream, info);
    writeFixedField(stream, reasonCode, 1);
}

void GenerateFsCorrectionReceipt2Command::serialize(ByteStream& stream,
                                                    const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, correctionType, 1);
    writeFixedField(stream, calculationSign, 1);
    // Twelve sums of 5 bytes make 60 bytes. The array order is the wire order, so swapped elements
    // reach the device as different amounts.
    for (std::uint64_t sum : sums) writeFixedField(stream, sum, 5);
    writeFixedField(stream, taxCode, 1);
}

}  // namespace vestra
