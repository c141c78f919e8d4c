// The facade's marking methods: the commands of marking_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

CheckMarkingItemCommand::FFD_1_2_Answer NativeFiscalPrinter::checkMarkingItem(
    std::uint8_t itemStatus, std::uint8_t checkMode, const std::vector<std::uint8_t>& markingCode,
    const std::vector<std::uint8_t>& tlvData) {
    // The command's constructor takes both vectors by value, so it works on its own copies and the
    // caller's stay unchanged.
    return runWithPassword<CheckMarkingItemCommand>(itemStatus, checkMode, markingCode, tlvData);
}

GetFNFreeMemoryCommand::Fields NativeFiscalPrinter::getFNFreeMemory() {
    return runWithPassword<GetFNFreeMemoryCommand>();
}

GetFNRandomSequenceCommand::Fields NativeFiscalPrinter::getFNRandomSequence() {
    return runWithPassword<GetFNRandomSequenceCommand>();
}

BaseResponse NativeFiscalPrinter::authorizeToFn(const AuthorizeToFnCommand::AuthData& authData) {
    return runWithPassword<AuthorizeToFnCommand>(authData);
}

AssignMarkCommand::Fields NativeFiscalPrinter::assignMark(const std::string& markingCode,
                                                          bool osuSign) {
    // The conversion runs before runWithPassword takes the lock, and the 255-byte limit applies to
    // its result: 200 Cyrillic letters are 400 bytes in UTF-8 but 200 in cp1251, so they pass.
    return runWithPassword<AssignMarkCommand>(deviceText(markingCode, "marking code"), osuSign);
}

GetMarkingItemsNotificationsExchangeStateCommand::Fields
NativeFiscalPrinter::getMarkingItemsNotificationsExchangeState() {
    return runWithPassword<GetMarkingItemsNotificationsExchangeStateCommand>();
}

AcceptOrDeclineMarkingCodeCommand::Fields NativeFiscalPrinter::acceptOrDeclineMarkingCode(
    std::uint8_t action) {
    return runWithPassword<AcceptOrDeclineMarkingCodeCommand>(action);
}

GetMarkingCheckStateCommand::Fields NativeFiscalPrinter::getMarkingCheckState() {
    return runWithPassword<GetMarkingCheckStateCommand>();
}

BeginMarkingCodeNotificationLoadingCommand::Fields
NativeFiscalPrinter::beginMarkingCodeNotificationLoading() {
    return runWithPassword<BeginMarkingCodeNotificationLoadingCommand>();
}

ReadNotificationBlockCommand::Fields NativeFiscalPrinter::readNotificationBlock() {
    // The request names no offset, so the caller places each block by the offset and blockSize in
    // the answer. With a notificationSize of 300, a block of 100 bytes at offset 200 is the last.
    return runWithPassword<ReadNotificationBlockCommand>();
}

BaseResponse NativeFiscalPrinter::confirmNotificationRead(std::uint32_t notificationNumber,
                                                          std::uint16_t checksum) {
    // The arguments must keep this order to match the command's field widths of 4 and 2 bytes. The
    // checksum is the caller's to supply; it is not derived here from the blocks read.
    return runWithPassword<ConfirmNotificationReadCommand>(notificationNumber, checksum);
}

}  // namespace vestra
