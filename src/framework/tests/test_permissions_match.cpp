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

// The app's own commands and the plug-ins' share the table but never grant each other: a plug-in
// entry (with "|") cannot open an app command, an app entry cannot open a plug-in command.
TEST(AppCommandAllowed, IsGrantedOnlyByAppEntriesExactlyAsWritten) {
  const PermissionTable table{{{"main"}, {"window|*", "set_timing", "secret_read:hub_token"}, {}},
                              {{"team-*"}, {"team_*"}, {}}};
  EXPECT_TRUE(app_command_allowed(table, "main", "set_timing"));
  EXPECT_FALSE(app_command_allowed(table, "quick", "set_timing"));
  EXPECT_FALSE(app_command_allowed(table, "main", "window|show"));
  EXPECT_TRUE(command_allowed(table, "main", "window|show"));
  EXPECT_FALSE(command_allowed(table, "main", "set_timing"));
  EXPECT_TRUE(app_command_allowed(table, "main", "secret_read:hub_token"));
  EXPECT_FALSE(app_command_allowed(table, "main", "secret_read:busy_bar_token"));
  EXPECT_FALSE(app_command_allowed(table, "main", "secret_read"));
  EXPECT_FALSE(app_command_allowed(table, "main", "secret_read:hub_token2"));
  EXPECT_TRUE(app_command_allowed(table, "team-7", "team_window_on_top"));
  EXPECT_FALSE(app_command_allowed(table, "team-7", "set_timing"));
  EXPECT_FALSE(app_command_allowed(table, "main", ""));
  EXPECT_FALSE(app_command_allowed(table, "", "set_timing"));
}

TEST(CommandNotAllowed, NamesTheCommandAndTheWindow) {
  EXPECT_EQ(command_not_allowed("secret_read", "team-7"), "Command secret_read is not allowed for the window team-7");
}

}  // namespace
}  // namespace vantle::framework
