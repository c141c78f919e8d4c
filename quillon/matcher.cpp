/*
 * Tests a URL's decoded path against a regular expression and returns the matched pieces as
 * strings.
 */
#include "quillon/matcher.hpp"

#include "linkwork/logger.hpp"

namespace quillon {

std_regex_matcher::std_regex_matcher(const char* pattern)
    : regex_(pattern),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("std_regex_matcher", this))) {
    logger_->set_level(spdlog::level::debug);
}

std::optional<uri_arguments> std_regex_matcher::match(const boost::urls::url_view& url) const {
    // Kept in a named variable because found holds iterators into it, which the loop below still
    // reads.
    const std::string path = url.path();
    std::smatch found;
    if (!std::regex_match(path, found, regex_)) return std::nullopt;
    uri_arguments args;
    args.reserve(found.size());
    for (const auto& part : found) args.push_back(part.matched ? part.str() : std::string{});
    return args;
}

}  // namespace quillon
