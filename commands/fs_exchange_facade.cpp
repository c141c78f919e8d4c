// The facade's fiscal storage data exchange methods: the commands of fs_exchange_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// The answer describes the buffer that getFsBufferBlock then reads, so a caller starts here.
GetFsBufferDataCommandFields NativeFiscalPrinter::getFsBufferData() {
    return runWithPassword<GetFsBufferDataCommand>();
}

// One byte holds size, so a single call can ask for at most 255; fetching 600 bytes takes at least
// three calls, such as 255, 255 and 90, with offset moved on each time.
GetFsBufferBlockCommand::Fields NativeFiscalPrinter::getFsBufferBlock(std::uint16_t offset,
                                                                      std::uint8_t size) {
    return runWithPassword<GetFsBufferBlockCommand>(offset, size);
}

StartWriteFsDataCommand::Fields NativeFiscalPrinter::startWriteFsData(std::uint16_t length) {
    return runWithPassword<StartWriteFsDataCommand>(length);
}

// size goes out beside data and is not derived from data.size() here, so the caller keeps the two
// in agreement. startWriteFsData comes first, with the length of the whole transfer.
BaseResponse NativeFiscalPrinter::writeFsData(std::uint16_t offset, std::uint8_t size,
                                              const std::vector<std::uint8_t>& data) {
    return runWithPassword<WriteFsDataCommand>(offset, size, data);
}

FsDocTLVRequestCommand::Fields NativeFiscalPrinter::fsDocTLVRequest(std::uint32_t fdNumber) {
    return runWithPassword<FsDocTLVRequestCommand>(fdNumber);
}

// Takes no document number: the document is the one named in the preceding fsDocTLVRequest.
FsDocTLVReadCommandFields NativeFiscalPrinter::fsDocTLVRead() {
    return runWithPassword<FsDocTLVReadCommand>();
}

// Shares its answer type with fsDocTLVRead, so one piece of calling code can handle both results.
FsDocTLVReadCommandFields NativeFiscalPrinter::fsGetRegTag(std::uint8_t registrationNumber,
                                                           std::uint16_t tagNumber) {
    return runWithPassword<FsGetRegTagCommand>(registrationNumber, tagNumber);
}

BaseResponse NativeFiscalPrinter::writeUpdatePart(std::uint8_t fileType, std::uint16_t partNumber,
                                                  const WriteUpdatePartCommand::Block& block) {
    return runWithPassword<WriteUpdatePartCommand>(fileType, partNumber, block);
}

}  // namespace vestra
