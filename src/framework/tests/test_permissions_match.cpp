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

// The events a window's page may send: named by the rows that speak for the window, as names or
// patterns; a row's command or URL patterns never grant an event, and a window no row names sends none.
struct EventCase {
  const char* window;
  const char* event;
  bool allowed;
};

class EventAllowed : public ::testing::TestWithParam<EventCase> {
 protected:
  const PermissionTable table_{{{"*"}, {"*", "event|*"}, {"*"}},
                               {{"main"}, {}, {}, {"*"}},
                               {{"mini"}, {}, {}, {"mini-action", "mini-hello"}},
                               {{"panel-*"}, {}, {}, {"panel-*"}},
                               {{"panel-2"}, {}, {}, {"extra"}}};
};

TEST_P(EventAllowed, FollowsTheRowsOfTheWindow) {
  const auto& c = GetParam();
  EXPECT_EQ(event_allowed(table_, c.window, c.event), c.allowed) << c.window << " -> " << c.event;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventAllowed,
    ::testing::Values(
        // "*" sends anything, the empty name too.
        EventCase{"main", "tray-action", true}, EventCase{"main", "vantle://focus", true}, EventCase{"main", "", true},
        // Names match whole: no prefix, no longer name, no other case.
        EventCase{"mini", "mini-action", true}, EventCase{"mini", "mini-hello", true},
        EventCase{"mini", "mini-state", false}, EventCase{"mini", "mini-action2", false},
        EventCase{"mini", "mini-", false}, EventCase{"mini", "Mini-action", false},
        EventCase{"mini", "tray-action", false}, EventCase{"mini", "", false},
        // Patterns of windows and of events; each window gets the rows that speak for it.
        EventCase{"panel-1", "panel-moved", true}, EventCase{"panel-1", "extra", false},
        EventCase{"panel-2", "extra", true}, EventCase{"panel-2", "panel-", true},
        EventCase{"panel-2", "xpanel-moved", false},
        // Rows that name commands and URLs only grant no events; nor does a label no row speaks for.
        EventCase{"team-7", "anything", false}, EventCase{"quick", "mini-action", false},
        EventCase{"", "tray-action", false}, EventCase{"mainx", "tray-action", false}));

TEST(EventNotAllowed, NamesTheEventAndTheWindow) {
  EXPECT_EQ(event_not_allowed("tray-action", "team-7"), "Event tray-action is not allowed for the window team-7");
}

TEST(CommandNotAllowed, NamesTheCommandAndTheWindow) {
  EXPECT_EQ(command_not_allowed("secret_read", "team-7"), "Command secret_read is not allowed for the window team-7");
}

}  // namespace
}  // namespace vantle::framework
