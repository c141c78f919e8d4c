#include "quillon/matcher.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>
#include <optional>
#include <string>

#include "quillon/route_rule.hpp"

namespace quillon_test {
namespace {

std::optional<quillon::uri_arguments> matchTarget(const char* pattern, const char* target) {
    const quillon::std_regex_matcher matcher{pattern};
    return matcher.match(*boost::urls::parse_uri_reference(target));
}

TEST(StdRegexMatcher, MatchesTheWholeDecodedPath) {
    using args = quillon::uri_arguments;
    const struct {
        const char* pattern;
        const char* target;
        std::optional<args> expected;
    } cases[] = {
        {"^/classic/([0-9A-Za-z_]{1,32})$", "/classic/dev_1", args{"/classic/dev_1", "dev_1"}},
        {"^/classic/([0-9A-Za-z_]{1,32})$", "/classic/dev-1", std::nullopt},
        {"^/classic/([0-9A-Za-z_]{1,32})$", "/classic/dev_1/", std::nullopt},
        {"^/classic/([0-9A-Za-z_]{1,32})$", "/classic/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         std::nullopt},
        // The query is not part of the path.
        {"^/classic/([0-9A-Za-z_]{1,32})$", "/classic/x?a=1", args{"/classic/x", "x"}},
        // Decoded before matching; a plus sign stays a plus sign.
        {"^/item/(.+)$", "/item/a%20b+c", args{"/item/a b+c", "a b+c"}},
        {"^/item/(.+)$", "/item%2Fz", args{"/item/z", "z"}},
        // Full match, not a search.
        {"/item", "/items", std::nullopt},
        // A group that took no part yields an empty element.
        {"^/a(/(x))?$", "/a", args{"/a", "", ""}},
        {"^/plain$", "/plain", args{"/plain"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchTarget(c.pattern, c.target), c.expected) << c.pattern << " " << c.target;
    }
}

TEST(VerbSet, EveryVerbHasABitOfItsOwn) {
    using boost::beast::http::verb;
    // With bits taken modulo 32, UNLINK (33) would land on DELETE (1).
    EXPECT_NE(quillon::make_verb_set({verb::unlink}), quillon::make_verb_set({verb::delete_}));
    quillon::verb_set all = 0;
    int count = 0;
    for (int v = static_cast<int>(verb::delete_); v <= static_cast<int>(verb::unlink); ++v) {
        const auto bit = quillon::make_verb_set({static_cast<verb>(v)});
        EXPECT_EQ(all & bit, 0u) << v;
        all |= bit;
        ++count;
    }
    EXPECT_EQ(count, 33);
}

}  // namespace
}  // namespace quillon_test
