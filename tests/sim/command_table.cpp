/*
 * Fills a CommandTable by passing it to each family's register function in turn. Adding a key
 * again overwrites its entry, so if two families share a key the later call wins.
 */
#include "tests/sim/command_table.hpp"

namespace sim {

// Each command family adds one line here.
void registerAllCommands(CommandTable& table) {
    registerStatusCommands(table);
    registerShiftCommands(table);
    registerTableCommands(table);
    registerServiceCommands(table);
    registerPrintingCommands(table);
    registerGraphicsCommands(table);
    registerReceiptCommands(table);
    registerFsStatusCommands(table);
    registerFsExchangeCommands(table);
    registerFsDocumentCommands(table);
    registerMarkingCommands(table);
    registerOnlinePaymentCommands(table);
}

}  // namespace sim
