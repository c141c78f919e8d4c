/*
 * Reads and writes the block transfers with the fiscal storage and the update memory. Some answers
 * carry limits for later commands: the block size from FF 30 bounds the requests of FF 31, and
 * that from FF 32 bounds the blocks of FF 33. Offsets and part numbers are the caller's to
 * advance, as nothing is kept here between blocks.
 */
#include "commands/fs_exchange_commands.hpp"

#include <string>

#include "protocol/exceptions.hpp"

namespace vestra {

bool GetFsBufferDataCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              GetFsBufferDataCommandFields& r) {
    // The operator-number base is passed over, so the next bytes go to length and not to an
    // operator number.
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.length);
    readField(stream, r.maxBlockSize);
    return true;
}

bool FsDocTLVReadCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           FsDocTLVReadCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    // No length is read before the data, so the end of the answer is what ends it.
    readRestAsBytes(stream, r.data);
    return true;
}

bool StartWriteFsDataFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                        StartWriteFsDataFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.maxBlockSize);
    return true;
}

bool FsDocTLVRequestFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                       FsDocTLVRequestFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.documentType);
    readField(stream, r.documentLength);
    return true;
}

void GetFsBufferBlockCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, offset, 2);
    writeFixedField(stream, size, 1);
}

GetFsBufferBlockCommand::Fields GetFsBufferBlockCommand::readResponse(ByteStream& stream) const {
    Fields r;
    // When the base returns false, the result goes back with data empty, whatever size was asked
    // for.
    if (!BaseResponse::fillFields(stream, code, r)) return r;
    std::vector<std::uint8_t> data(size);
    // The count comes from the request: with size 64, 64 bytes are read. For size 0 the vector is
    // empty and its data() may be null, so no read is made.
    if (size > 0) stream.read(data.data(), data.size());
    r.data = std::move(data);
    return r;
}

void WriteFsDataCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // Checked before the first byte is written: 100 data bytes with a size of 128 throw and leave
    // the stream untouched.
    if (data.size() != size) {
        throw OutOfRangeException("FS data block size " + std::to_string(size) +
                                  " differs from its " + std::to_string(data.size()) +
                                  " data bytes");
    }
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, offset, 2);
    writeFixedField(stream, size, 1);
    stream.write(data);
}

void WriteUpdatePartCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    writeFixedField(stream, fileType, 1);
    writeFixedField(stream, partNumber, 2);
    // No length is written with the block. It is 128 bytes by its type, so a shorter last part has
    // to be filled up by the caller.
    stream.write(block.data(), block.size());
}

}  // namespace vestra
