/*
 * Sends the beep command with the operator password and returns its answer.
 */
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

BaseOperatorNumberResponse NativeFiscalPrinter::beep() { return runWithPassword<BeepCommand>(); }

}  // namespace vestra
