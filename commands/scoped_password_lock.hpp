#pragma once

#include <cstdint>

#include "protocol/printer_protocol.hpp"

namespace vestra {

class NativeFiscalPrinter;

// Holds a facade's protocol lock and puts `password` in force for the guard's lifetime, so a
// chain of commands runs with that password and no other command of the same device falls in
// between. The lock is recursive: guards nest, and commands may be sent while one is held. The
// previous password is put back, and the lock released, however the scope is left.
class ScopedPasswordLock {
  public:
    ScopedPasswordLock(NativeFiscalPrinter& printer, std::uint32_t password);
    ~ScopedPasswordLock();

    ScopedPasswordLock(const ScopedPasswordLock&) = delete;
    ScopedPasswordLock& operator=(const ScopedPasswordLock&) = delete;

  private:
    NativeFiscalPrinter& printer_;
    PrinterProtocol::Lock lock_;
    std::uint32_t saved_;
};

}  // namespace vestra
