#include "deskrun_vestra/web_api.hpp"

#include <malloc.h>
#include <spdlog/logger.h>

#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>
#include <csignal>
#include <stdexcept>

#include "deskrun_vestra/console_api.hpp"
#include "deskrun_vestra/rpc_context.hpp"
#include "linkwork/logger.hpp"
#include "quillon/accept_pause.hpp"
#include "quillon/listener.hpp"

namespace deskrun {

web_api::web_api(const std::string& address, std::uint16_t port, quillon::session_options options)
    : endpoint(boost::asio::ip::make_address(address), port),
      logger(linkwork::getLogger(linkwork::objectLoggerName("web_api", this))),
      signals(ioc, SIGINT, SIGTERM),
      options_(options) {
    // Waited for once: the first signal stops the server, a later one finds nothing to stop.
    signals.async_wait([this](const boost::system::error_code&, int) {
        if (!ioc.stopped()) ioc.stop();
    });
}

web_api::~web_api() {
    // The contexts' strands run on the pool: they go first.
    contexts.clear();
}

void web_api::run(bool classic) {
    if (classic) return run_classic();
    run_console();
}

void web_api::prepare_process() {
    logger->info("open files limit: {}", quillon::raise_open_file_limit());
    // The C library raises its threshold for mapping a block apart to the largest block freed so
    // far (up to 32 MiB), and with it the free memory each thread's arena keeps: after one large
    // message every worker thread would keep that much for good. A fixed threshold keeps large
    // blocks mapped apart, given back as soon as they are freed.
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

void web_api::run_console() {
    logger->info("{} starting", "run_console");
    prepare_process();
    auto router = make_console_api_router();
    auto listener = std::make_shared<quillon::listener<>>(ioc, endpoint, router, options_);
    boost::system::error_code ec;
    if (!listener->run(ec)) throw boost::system::system_error(ec);
    if (on_listening) on_listening(listener->local_endpoint());
    ioc.run();
    logger->info("{} stopped", "run_console");
}

}  // namespace deskrun
