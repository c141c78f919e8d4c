/*
 * Puts a password in force under the protocol lock and restores the old one.
 */
#include "commands/scoped_password_lock.hpp"

#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// Members initialise in declaration order, so the old password is read with the lock already held.
ScopedPasswordLock::ScopedPasswordLock(NativeFiscalPrinter& printer, std::uint32_t password)
    : printer_(printer), lock_(printer.getProtocol().lock()), saved_(printer.getPassword()) {
    printer_.setPassword(password);
}

// Runs before lock_ is destroyed, so the restore is still locked.
ScopedPasswordLock::~ScopedPasswordLock() { printer_.setPassword(saved_); }

}  // namespace vestra
