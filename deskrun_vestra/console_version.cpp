/*
 * Formats the version report; the Boost entry comes from a header macro, so it is fixed at compile
 * time.
 */
#include "deskrun_vestra/console_version.hpp"

#include <fmt/format.h>

#include <boost/version.hpp>

#include "deskrun_vestra/library_version.hpp"

namespace deskrun {

std::string version_text() {
    return fmt::format("deskrun version: {}\nzentar version: {}\nboost version: {}\n",
                       deskrun_version, vestra::getLibraryVersion(), BOOST_LIB_VERSION);
}

}  // namespace deskrun
