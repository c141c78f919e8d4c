#pragma once

// Fiscal storage data exchange: blocks of bytes moved between the driver and the fiscal
// storage (FS) or the device's update memory. The bytes are opaque here: OFD messages, TLV
// documents and update files are read and written as they stand.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// FF 30. The operator number is not part of this answer and stays 0.
struct GetFsBufferDataCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFsBufferDataCommandFields& response);

    // Bytes waiting in the outbox for the OFD.
    std::uint16_t length = 0;
    // The largest block FF 31 may ask for.
    std::uint8_t maxBlockSize = 0;
};

// FF 3B and FF 0E: every byte after the result byte.
struct FsDocTLVReadCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FsDocTLVReadCommandFields& response);

    std::vector<std::uint8_t> data;
};

// FF 32's answer. The operator number is not part of this answer and stays 0.
struct StartWriteFsDataFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           StartWriteFsDataFields& response);

    // The largest block FF 33 takes.
    std::uint8_t maxBlockSize = 0;
};

// FF 3A's answer.
struct FsDocTLVRequestFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FsDocTLVRequestFields& response);

    // One of the FS document types.
    std::uint16_t documentType = 0;
    // Length of the document's TLV bytes.
    std::uint16_t documentLength = 0;
};

// ---- Commands ------------------------------------------------------------------------------

using GetFsBufferDataCommand = TemplatePasswordCommand<0xFF30, GetFsBufferDataCommandFields>;
using FsDocTLVReadCommand = TemplatePasswordCommand<0xFF3B, FsDocTLVReadCommandFields>;

// FF 31: one block of the outbox.
class GetFsBufferBlockCommand : public PasswordCommand {
  public:
    struct Fields : BaseResponse {
        // Exactly the requested size.
        std::vector<std::uint8_t> data;
    };
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF31;

    GetFsBufferBlockCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t size)
        : PasswordCommand(kCode, password), offset(offset), size(size) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // Throws OutOfRangeException (-9) when the answer holds fewer bytes than asked for.
    Fields readResponse(ByteStream& stream) const;

    const std::uint16_t offset;
    const std::uint8_t size;
};

// FF 32: announces the length of the OFD's answer and learns the largest block FF 33 takes.
using StartWriteFsDataCommand = TemplatePasswordFieldsCommand<0xFF32, StartWriteFsDataFields, 2>;

// FF 33: one block of the OFD's answer. `size` travels as given and must be the data's
// length; a mismatch is refused with -9 before anything is sent, since the FS would take a
// different number of bytes than the block holds.
class WriteFsDataCommand : public PasswordCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF33;

    WriteFsDataCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t size,
                       std::vector<std::uint8_t> data)
        : PasswordCommand(kCode, password), offset(offset), size(size), data(std::move(data)) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint16_t offset;
    const std::uint8_t size;
    const std::vector<std::uint8_t> data;
};

// FF 3A: selects a stored document, by its number, for FF 3B.
using FsDocTLVRequestCommand = TemplatePasswordFieldsCommand<0xFF3A, FsDocTLVRequestFields, 4>;

// FF 0E: the TLV bytes of one tag (registration number, then the tag) of a registration
// document; tag 0xFFFF gives the first bytes of the whole document, which FF 3B continues.
class FsGetRegTagCommand
    : public TemplatePasswordFieldsCommand<0xFF0E, FsDocTLVReadCommandFields, 1, 2> {
  public:
    static constexpr std::uint16_t kWholeDocument = 0xFFFF;

    using FieldsCommand::FieldsCommand;
};

// FF 4E: one 128-byte part of an update file for the device's SD card.
class WriteUpdatePartCommand : public PasswordCommand {
  public:
    static constexpr std::size_t kPartSize = 128;
    using Block = std::array<std::uint8_t, kPartSize>;
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF4E;

    // File types: 0 bootloader, 1 firmware, 2 tables dump.
    WriteUpdatePartCommand(std::uint32_t password, std::uint8_t fileType, std::uint16_t partNumber,
                           const Block& block)
        : PasswordCommand(kCode, password),
          fileType(fileType),
          partNumber(partNumber),
          block(block) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t fileType;
    const std::uint16_t partNumber;
    const Block block;
};

}  // namespace vestra
