// The facade's fiscal storage data exchange methods: the commands of fs_exchange_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

GetFsBufferDataCommandFields NativeFiscalPrinter::getFsBufferData() {
    return runWithPassword<GetFsBufferDataCommand>();
}

GetFsBufferBlockCommand::Fields NativeFiscalPrinter::getFsBufferBlock(std::uint16_t offset,
                                                                      std::uint8_t size) {
    auto guard = protocol_->lock();
    return executeWithCommandReader(*protocol_, GetFsBufferBlockCommand(password_, offset, size));
}

StartWriteFsDataCommand::Fields NativeFiscalPrinter::startWriteFsData(std::uint16_t length) {
    auto guard = protocol_->lock();
    return executeWithCommandReader(*protocol_, StartWriteFsDataCommand(password_, length));
}

BaseResponse NativeFiscalPrinter::writeFsData(std::uint16_t offset, std::uint8_t size,
                                              const std::vector<std::uint8_t>& data) {
    return runWithPassword<WriteFsDataCommand>(offset, size, data);
}

FsDocTLVRequestCommand::Fields NativeFiscalPrinter::fsDocTLVRequest(std::uint32_t fdNumber) {
    auto guard = protocol_->lock();
    return executeWithCommandReader(*protocol_, FsDocTLVRequestCommand(password_, fdNumber));
}

FsDocTLVReadCommandFields NativeFiscalPrinter::fsDocTLVRead() {
    return runWithPassword<FsDocTLVReadCommand>();
}

FsDocTLVReadCommandFields NativeFiscalPrinter::fsGetRegTag(std::uint8_t registrationNumber,
                                                           std::uint16_t tagNumber) {
    auto guard = protocol_->lock();
    return executeWithCommandReader(*protocol_,
                                    FsGetRegTagCommand(password_, registrationNumber, tagNumber));
}

BaseResponse NativeFiscalPrinter::writeUpdatePart(std::uint8_t fileType, std::uint16_t partNumber,
                                                  const WriteUpdatePartCommand::Block& block) {
    return runWithPassword<WriteUpdatePartCommand>(fileType, partNumber, block);
}

}  // namespace vestra
