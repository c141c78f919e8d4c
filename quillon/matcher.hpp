#pragma once

#include <boost/url/url_view.hpp>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace quillon {

// The URI arguments a matcher yields: nothing for no match, a list (maybe empty) for a match.
using uri_arguments = std::vector<std::string>;

class basic_matcher {
  public:
    virtual ~basic_matcher() = default;
    virtual std::optional<uri_arguments> match(const boost::urls::url_view& url) const = 0;
};

// Matches the whole percent-decoded path against an ECMAScript regular expression; a match
// yields the whole path, then one element per capture group (empty for a group that took no
// part).
class std_regex_matcher : public basic_matcher {
  public:
    explicit std_regex_matcher(const char* pattern);
    std::optional<uri_arguments> match(const boost::urls::url_view& url) const override;

  private:
    std::regex regex_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace quillon
