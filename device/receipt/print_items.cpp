// Receipt items: rendered under the current user's password, then sent with error recovery.
#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/receipt/receipt_items.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// Recovery opens a shift or similar; a device that keeps failing after that many rounds is not
// going to print this command.
constexpr int kMaxRecoveries = 3;

}  // namespace

void KorvelFiscalPrinter::printItems(
    const std::vector<std::shared_ptr<receipt::item::Abstract>>& items,
    receipt::InContextRenderer& renderer, std::chrono::milliseconds printWait) {
    const auto password = static_cast<std::uint32_t>(getCurrentPassword());
    {
        ScopedPasswordLock guard(getNative(), password);
        for (const auto& item : items) item->accept(renderer);
    }
    auto lock = getNative().getProtocol().lock();
    for (const auto& command : renderer.commands) {
        for (int recoveries = 0;; ++recoveries) {
            const auto r = executeAs<BaseResponse>(getNative().getProtocol(), *command);
            if (r.error == 0) break;
            if (recoveries == kMaxRecoveries || !recoverWithin(r.error, printWait)) {
                throw BadCommandResultException(r.error, r.maker);
            }
        }
    }
}

}  // namespace vestra
