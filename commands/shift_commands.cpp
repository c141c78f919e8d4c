/*
 * Decodes the answers to two fiscal-memory queries and builds the request that sets the serial
 * number. Each fillFields hands the stream to its base struct first and goes on only if that
 * returns true, so after a false the fields declared here stay untouched. The reads follow wire
 * order, because only the stream position ties a byte to a field.
 */
#include "commands/shift_commands.hpp"

#include <fmt/core.h>

#include <utility>

#include "protocol/exceptions.hpp"

namespace vestra {

bool FmRecordsSumFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                    FmRecordsSumFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.sum1);
    readField(stream, r.sum2, 6);
    readField(stream, r.sum3, 6);
    readField(stream, r.sum4, 6);
    return true;
}

bool GetLastFmRecordDateCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetLastFmRecordDateCommandFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.recordType);
    readField(stream, r.date);
    return true;
}

SetSerialNumberCommand::SetSerialNumberCommand(std::uint32_t password, std::string serialNumber)
    : PasswordCommand(kCode, password), serialNumber(std::move(serialNumber)) {}

void SetSerialNumberCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // Tested before the base class writes, so a refused number leaves the stream as it was. Bytes
    // are counted: 8 pass, 9 throw.
    if (serialNumber.size() > kSerialNumberSize) {
        throw OutOfRangeException(fmt::format("serial number is {} bytes long, the device takes {}",
                                              serialNumber.size(), kSerialNumberSize));
    }
    PasswordCommand::serialize(stream, info);
    stream.setStringSize(StringSize(kSerialNumberSize));
    stream.writeString(serialNumber);
}

}  // namespace vestra
