/*
 * Obtains loggers by name and sets their level from the current log flags: debug when the
 * free-function bit is set, otherwise off, which silences errors too.
 */
#include "protocol/free_function_logger.hpp"

#include "linkwork/driver_log_flags.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"

namespace vestra {

std::shared_ptr<spdlog::logger> makeFreeFunctionLogger(std::string_view name) {
    return linkwork::getLogger(name);
}

void applyFreeFunctionLevel(spdlog::logger& logger) {
    logger.set_level((g_logFlags & linkwork::kLogFreeFunctions) != 0 ? spdlog::level::debug
                                                                     : spdlog::level::off);
}

}  // namespace vestra
