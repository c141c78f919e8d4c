/*
 * Holds one path and tests each request URL against it, answering with an empty argument set or
 * nullopt.
 */
#include "deskrun_vestra/string_view_matcher.hpp"

#include <spdlog/logger.h>

#include <string_view>

#include "linkwork/logger.hpp"

namespace deskrun {

string_view_matcher::string_view_matcher(std::string path)
    : logger_(linkwork::getLogger(linkwork::objectLoggerName("string_view_matcher", this))),
      path_(std::move(path)) {
    logger_->set_level(spdlog::level::debug);
}

std::optional<quillon::uri_arguments> string_view_matcher::match(
    const boost::urls::url_view& url) const {
    const auto encoded = url.encoded_path();
    // Case and a trailing slash count: a stored "/a" matches neither "/A" nor "/a/".
    if (std::string_view{encoded.data(), encoded.size()} != path_) return std::nullopt;
    return quillon::uri_arguments{};
}

}  // namespace deskrun
