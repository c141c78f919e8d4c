// The facade's fiscal storage status methods: the commands of fs_status_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// The fsNumber in this answer is trimmed like the one from getFsNumber, so a caller that needs
// both state and number can make do with this one query.
GetFsStatusCommandFields NativeFiscalPrinter::getFsStatus() {
    return runWithPassword<GetFsStatusCommand>();
}

GetFsNumberCommandFields NativeFiscalPrinter::getFsNumber() {
    return runWithPassword<GetFsNumberCommand>();
}

GetFsDurationCommandFields NativeFiscalPrinter::getFsDuration() {
    return runWithPassword<GetFsDurationCommand>();
}

GetFsVersionInfoCommandFields NativeFiscalPrinter::getFsVersionInfo() {
    return runWithPassword<GetFsVersionInfoCommand>();
}

FsFiscalResultsResponse NativeFiscalPrinter::getFsFiscalResults() {
    return runWithPassword<GetFsFiscalResultsCommand>();
}

// Gives the same kind of answer as getFsFiscalResults, but for a chosen registration. The
// registrationsCount from getFsDuration is also the number of the latest one, so it is the highest
// worth asking for.
FsFiscalResultsResponse NativeFiscalPrinter::getFsFiscalResults2(std::uint8_t registrationNumber) {
    return runWithPassword<GetFsFiscalResults2Command>(registrationNumber);
}

GetInfoExchangeStatusCommandFields NativeFiscalPrinter::getInfoExchangeStatus() {
    return runWithPassword<GetInfoExchangeStatusCommand>();
}

GetFdWithoutTicketCountCommandFields NativeFiscalPrinter::getFdWithoutTicketCount() {
    return runWithPassword<GetFdWithoutTicketCountCommand>();
}

// Adds the session and receipt numbers to a sessionState that getFsStatus reports too.
GetSessionParametrsCommandFields NativeFiscalPrinter::getSessionParametrs() {
    return runWithPassword<GetSessionParametrsCommand>();
}

}  // namespace vestra
