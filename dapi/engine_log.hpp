#pragma once

namespace spdlog {
class logger;
}

namespace vestra::dapi {

// "dapi_main": one logger for every context and document, made on first use. Debug lines follow
// the free-function log switch; errors are always written.
spdlog::logger& dapi_main_logger();

}  // namespace vestra::dapi
