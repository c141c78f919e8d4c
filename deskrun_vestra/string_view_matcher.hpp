#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quillon/matcher.hpp"

namespace deskrun {

// Matches a request path exactly as it stands in the target (still percent-encoded, without
// the query); a match yields no URI arguments.
class string_view_matcher : public quillon::basic_matcher {
  public:
    explicit string_view_matcher(std::string path);
    std::optional<quillon::uri_arguments> match(const boost::urls::url_view& url) const override;

  private:
    std::shared_ptr<spdlog::logger> logger_;
    std::string path_;
};

}  // namespace deskrun
