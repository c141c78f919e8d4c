// The facade's graphics and barcode methods: the commands of graphics_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// data holds lineCount lines of lineLength bytes each, so 10 lines of 40 bytes make 400. Nothing
// here compares them, and the caller keeps the three in step.
BaseOperatorNumberResponse NativeFiscalPrinter::loadGraphics512(
    std::uint8_t lineLength, std::uint16_t firstLine, std::uint16_t lineCount,
    std::uint8_t bufferType, const std::vector<std::uint8_t>& data) {
    return runWithPassword<LoadGraphics512Command>(lineLength, firstLine, lineCount, bufferType,
                                                   data);
}

// Only the first line's number goes with the data; there is no line length or count as in
// loadGraphics512.
BaseOperatorNumberResponse NativeFiscalPrinter::loadGraphicsEx(
    std::uint16_t firstLine, const std::vector<std::uint8_t>& data) {
    return runWithPassword<LoadGraphicsExCommand>(firstLine, data);
}

// Prints from the graphics buffer, so the lines from firstLine to lastLine have to be loaded
// beforehand.
BaseOperatorNumberResponse NativeFiscalPrinter::printGraphics512(std::uint16_t firstLine,
                                                                 std::uint16_t lastLine,
                                                                 std::uint8_t verticalScale,
                                                                 std::uint8_t horizontalScale,
                                                                 std::uint8_t flags) {
    return runWithPassword<PrintGraphics512Command>(firstLine, lastLine, verticalScale,
                                                    horizontalScale, flags);
}

// flags is accepted for any device, but the command leaves it out when capability bit 37 is clear,
// and the caller gets no sign of that from here.
BaseOperatorNumberResponse NativeFiscalPrinter::printGraphicsEx(std::uint16_t firstLine,
                                                                std::uint16_t lastLine,
                                                                std::uint8_t flags) {
    return runWithPassword<PrintGraphicsExCommand>(firstLine, lastLine, flags);
}

// The parameter has 64 bits but the request field only 5 bytes, so the largest number that fits is
// 1099511627775. Any twelve-digit number is below that. Leading zeros cannot be told apart in an
// integer.
BaseOperatorNumberResponse NativeFiscalPrinter::printBarcode(std::uint64_t barcode) {
    return runWithPassword<PrintBarcodeCommand>(barcode);
}

// data may be shorter than the device's line, since the command fills up the rest with zeros when
// the device is known.
BaseOperatorNumberResponse NativeFiscalPrinter::printBarcodeLine(
    std::uint16_t repeatCount, std::uint8_t flags, const std::vector<std::uint8_t>& data) {
    return runWithPassword<PrintBarcodeLineCommand>(repeatCount, flags, data);
}

// Prints what uploadData has already stored, so the blocks go up first. startBlock names the first
// of them, and dataLength is needed because the last block may be only partly filled.
Print2DBarcodeCommand::Fields NativeFiscalPrinter::print2DBarcode(
    std::uint8_t barcodeType, std::uint16_t dataLength, std::uint8_t startBlock,
    std::uint8_t param1, std::uint8_t param2, std::uint8_t param3, std::uint8_t param4,
    std::uint8_t param5, std::uint8_t alignment) {
    return runWithPassword<Print2DBarcodeCommand>(barcodeType, dataLength, startBlock, param1,
                                                  param2, param3, param4, param5, alignment);
}

// Longer data is split by the caller: 150 bytes go up as three consecutive blocks of 64, 64 and 22
// bytes, one call each, before print2DBarcode.
BaseOperatorNumberResponse NativeFiscalPrinter::uploadData(std::uint8_t dataType,
                                                           std::uint8_t blockNumber,
                                                           const std::vector<std::uint8_t>& data) {
    return runWithPassword<UploadDataCommand>(dataType, blockNumber, data);
}

}  // namespace vestra
