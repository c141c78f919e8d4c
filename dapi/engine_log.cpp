/*
 * Creates the engine's shared logger on first use and hands out a reference to it.
 */
#include "dapi/engine_log.hpp"

#include <spdlog/logger.h>

#include <memory>

#include "linkwork/driver_log_flags.hpp"
#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"

namespace vestra::dapi {

spdlog::logger& dapi_main_logger() {
    // Initialised once, even with several threads calling. The log flags are read only then, so
    // changing them later has no effect here.
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto l = linkwork::getLogger("dapi_main");
        l->set_level((g_logFlags & linkwork::kLogFreeFunctions) != 0 ? spdlog::level::debug
                                                                     : spdlog::level::info);
        return l;
    }();
    return *logger;
}

}  // namespace vestra::dapi
