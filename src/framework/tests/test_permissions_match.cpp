// The matching rules under the permission table. The app's own table is tested in src/main/tests.
#include <gtest/gtest.h>

#include "framework/permissions.h"

namespace vantle::framework {
namespace {

struct Glob {
  const char* pattern;
  const char* text;
  bool match;
};

class GlobMatch : public ::testing::TestWithParam<Glob> {};

TEST_P(GlobMatch, MatchesStarsAndLiterals) {
  EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().match)
      << GetParam().pattern << " vs " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobMatch,
                         ::testing::Values(Glob{"team-*", "team-7", true}, Glob{"team-*", "team-", true},
                                           Glob{"team-*", "teams", false}, Glob{"team-*", "xteam-7", false},
                                           Glob{"main", "main", true}, Glob{"main", "main2", false},
                                           Glob{"https://*", "https://a.b/c", true},
                                           Glob{"https://*", "http://a.b", false},
                                           Glob{"x-apple.systempreferences:*", "x-apple.systempreferences:com.x", true},
                                           Glob{"a*b*c", "aXXbYYc", true}, Glob{"a*b*c", "aXXcYYb", false},
                                           Glob{"menu|*", "menu|new", true}, Glob{"*", "", true}));

TEST(UrlAllowed, RefusesMalformedUrlsWhateverThePatterns) {
  const PermissionTable everything{{{"*"}, {}, {"*"}}};
  EXPECT_TRUE(url_allowed(everything, "main", "https://example.com"));
  EXPECT_TRUE(url_allowed(everything, "main", "HTTPS://example.com"));
  for (const char* bad : {"", ":nothing", "1http://x", "https://exa mple.com", "https://x\n", "ht^tp://x",
                          "no-scheme-at-all"})
    EXPECT_FALSE(url_allowed(everything, "main", bad)) << bad;
}

TEST(UrlAllowed, SchemeCaseDoesNotMatter) {
  const PermissionTable table{{{"main"}, {}, {"https://*"}}};
  EXPECT_TRUE(url_allowed(table, "main", "HtTpS://example.com/Path"));
  EXPECT_FALSE(url_allowed(table, "quick", "https://example.com"));
}

TEST(CommandAllowed, NeedsAPluginQualifiedName) {
  const PermissionTable table{{{"*"}, {"*"}, {}}};
  EXPECT_TRUE(command_allowed(table, "main", "window|show"));
  EXPECT_FALSE(command_allowed(table, "main", "set_timing"));
  EXPECT_FALSE(command_allowed(table, "", "window|show"));
}

}  // namespace
}  // namespace vantle::framework
