// The app's configuration as the framework enforces it: the permission table by window label, the URL
// patterns of the opener, the policy every page carries, and the embedded page.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "busy/listener.h"
#include "framework/app.h"
#include "framework/assets.h"
#include "framework/permissions.h"
#include "framework/plugins/updater.h"
#include "main/app.h"
#include "main/build_settings.h"
#include "main/command_table.h"
#include "main/config.h"
#include "main/main_window.h"
#include "main/page_settings.h"

namespace vantle::app {
namespace {

struct CommandCase {
  const char* window;
  const char* command;
  bool allowed;
};

class PermissionTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PermissionTable, GrantsPluginCommandsByWindowLabel) {
  const auto& c = GetParam();
  EXPECT_EQ(framework::command_allowed(permission_table(), c.window, c.command), c.allowed)
      << c.window << " -> " << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionTable,
    ::testing::Values(
        // The mini timer and the quick panel size themselves; the main window may not.
        CommandCase{"mini", "window|set_size", true}, CommandCase{"quick", "window|set_size", true},
        CommandCase{"main", "window|set_size", false}, CommandCase{"team-7", "window|set_size", true},
        // A team window uses the menu commands but neither notifies nor registers shortcuts.
        CommandCase{"team-7", "menu|new", true}, CommandCase{"team-7", "menu|popup", true},
        CommandCase{"team-7", "notification|notify", false},
        CommandCase{"team-7", "global_shortcut|register", false},
        CommandCase{"main", "notification|notify", true}, CommandCase{"main", "global_shortcut|register", true},
        // Every window: events, zoom, opening URLs.
        CommandCase{"quick", "event|emit", true}, CommandCase{"mini", "event|listen", true},
        CommandCase{"mini", "event|unlisten", true}, CommandCase{"quick", "webview|set_zoom", true},
        CommandCase{"mini", "opener|open_url", true}, CommandCase{"team-12", "opener|open_url", true},
        // Targeted events, the app's identity and window getters: main and team windows only.
        CommandCase{"main", "event|emit_to", true}, CommandCase{"mini", "event|emit_to", false},
        CommandCase{"team-3", "app|version", true}, CommandCase{"quick", "app|name", false},
        CommandCase{"main", "window|inner_size", true}, CommandCase{"mini", "window|is_visible", false},
        CommandCase{"team-3", "window|start_dragging", true},
        // Main only: show, focus, position, restart, reveal.
        CommandCase{"main", "window|show", true}, CommandCase{"team-3", "window|show", false},
        CommandCase{"quick", "window|set_focus", false}, CommandCase{"main", "window|set_position", true},
        CommandCase{"main", "process|restart", true}, CommandCase{"team-3", "process|restart", false},
        CommandCase{"main", "opener|reveal_item_in_dir", true},
        CommandCase{"team-3", "opener|reveal_item_in_dir", false},
        // Nobody: commands outside the table, and labels the table does not know.
        CommandCase{"main", "process|exit", false}, CommandCase{"main", "shell|execute", false},
        CommandCase{"team", "window|set_size", false}, CommandCase{"mainx", "event|emit", false},
        CommandCase{"", "event|emit", false}));

// The app's own commands, least first: each only in the windows whose screens use it. The main window
// does the user's background work and holds the settings; the quick panel runs the timer (and so logs
// a stopped session in the calendar); the mini timer only shows what the main window sends it; a team
// window shows the team, reading the hub with the sign-in token.
struct AppCommandCase {
  const char* window;
  const char* command;
  bool allowed;
};

class AppCommands : public ::testing::TestWithParam<AppCommandCase> {};

TEST_P(AppCommands, AreGrantedOnlyWhereAScreenUsesThem) {
  const auto& c = GetParam();
  EXPECT_EQ(framework::app_command_allowed(permission_table(), c.window, c.command), c.allowed)
      << c.window << " -> " << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppCommands,
    ::testing::Values(
        // The credential store: the sign-in token where the hub is read; the rest main only.
        AppCommandCase{"main", "secret_read:hub_token", true}, AppCommandCase{"quick", "secret_read:hub_token", true},
        AppCommandCase{"team-7", "secret_read:hub_token", true}, AppCommandCase{"mini", "secret_read:hub_token", false},
        AppCommandCase{"main", "secret_read:busy_bar_token", true},
        AppCommandCase{"team-7", "secret_read:busy_bar_token", false},
        AppCommandCase{"quick", "secret_read:busy_bar_token", false},
        AppCommandCase{"main", "secret_write:hub_token", true}, AppCommandCase{"team-7", "secret_write:hub_token", false},
        AppCommandCase{"quick", "secret_write:busy_bar_token", false},
        AppCommandCase{"team-7", "secret_delete:hub_token", false}, AppCommandCase{"main", "secret_delete:busy_bar_token", true},
        AppCommandCase{"main", "secret_read", false}, AppCommandCase{"main", "secret_read:anything", false},
        // The BUSY Bar is driven by the main window alone.
        AppCommandCase{"main", "busy_bar_request", true}, AppCommandCase{"quick", "busy_bar_request", false},
        AppCommandCase{"mini", "busy_bar_request", false}, AppCommandCase{"team-7", "busy_bar_request", false},
        AppCommandCase{"main", "busy_bar_address", true}, AppCommandCase{"team-7", "busy_bar_address", false},
        AppCommandCase{"quick", "busy_bar_keep", false}, AppCommandCase{"mini", "busy_bar_claim", false},
        // Reminders and Calendar: asking for access is the settings' (main); the quick panel's timer
        // only logs a stopped session.
        AppCommandCase{"main", "apple_request_access", true}, AppCommandCase{"quick", "apple_request_access", false},
        AppCommandCase{"mini", "apple_request_access", false}, AppCommandCase{"team-7", "apple_request_access", false},
        AppCommandCase{"quick", "apple_event_create", true}, AppCommandCase{"team-7", "apple_event_create", false},
        AppCommandCase{"quick", "apple_status", false}, AppCommandCase{"team-7", "apple_notes", false},
        AppCommandCase{"main", "apple_local_network_probe", true},
        // The background work and what it opens: the main window's.
        AppCommandCase{"main", "set_timing", true}, AppCommandCase{"quick", "set_timing", false},
        AppCommandCase{"team-7", "set_tray_state", false}, AppCommandCase{"main", "system_idle_seconds", true},
        AppCommandCase{"team-7", "system_idle_seconds", false}, AppCommandCase{"quick", "play_chime", false},
        AppCommandCase{"main", "relaunch_fresh", true}, AppCommandCase{"team-7", "relaunch_fresh", false},
        AppCommandCase{"main", "open_team_window", true}, AppCommandCase{"team-7", "open_team_window", false},
        AppCommandCase{"main", "toggle_mini", true}, AppCommandCase{"mini", "toggle_mini", false},
        // Each window's own.
        AppCommandCase{"team-3", "team_window_on_top", true}, AppCommandCase{"main", "team_window_on_top", false},
        AppCommandCase{"quick", "close_quick", true}, AppCommandCase{"mini", "close_quick", false},
        AppCommandCase{"mini", "close_mini", true}, AppCommandCase{"mini", "mini_to_quick", true},
        AppCommandCase{"quick", "mini_to_quick", false}, AppCommandCase{"team-3", "close_mini", false},
        // The main window opens and closes the panels; the panels bring it forward.
        AppCommandCase{"main", "close_quick", true}, AppCommandCase{"main", "close_mini", true},
        AppCommandCase{"quick", "show_main_window", true}, AppCommandCase{"mini", "show_main_window", true},
        AppCommandCase{"team-3", "show_main_window", false},
        // Nobody: labels the table does not know, names that are not the app's.
        AppCommandCase{"team", "team_window_on_top", false}, AppCommandCase{"", "close_quick", false},
        AppCommandCase{"main", "window|set_size", false}, AppCommandCase{"main", "no_such_command", false}));

// The two tables stay in step: every command of the command table is granted to some window (else no
// page could use it), and every app entry of the permission table names one of them, with what it
// acts on exactly where the command is granted by that.
TEST(PermissionTable, GrantsEveryCommandSomewhereAndNamesOnlyCommandsOfTheTable) {
  const char* windows[] = {"main", "quick", "mini", "team-1"};
  for (const CommandSpec& spec : command_table()) {
    const std::vector<std::string> names =
        spec.scope.empty() ? std::vector<std::string>{std::string(spec.name)}
                           : std::vector<std::string>{std::string(spec.name) + ":hub_token",
                                                      std::string(spec.name) + ":busy_bar_token"};
    for (const std::string& name : names)
      EXPECT_TRUE(std::any_of(std::begin(windows), std::end(windows),
                              [&](const char* w) { return framework::app_command_allowed(permission_table(), w, name); }))
          << name << " is granted to no window";
  }
  for (const auto& rule : permission_table())
    for (const std::string& entry : rule.commands) {
      if (entry.find('|') != std::string::npos) continue;
      const auto colon = entry.find(':');
      const CommandSpec* spec = find_command(std::string_view(entry).substr(0, colon));
      ASSERT_NE(spec, nullptr) << entry << " is no command";
      EXPECT_EQ(colon != std::string::npos, !spec->scope.empty()) << entry;
      EXPECT_EQ(entry.find('*'), std::string::npos) << entry << ": the app's grants are written out";
    }
}

// The events a page sends the others: the main window's page any; the quick panel that it acted; the
// mini timer its hello and the user's button presses; a team window none.
struct EventCase {
  const char* window;
  const char* event;
  bool allowed;
};

class PageEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(PageEvents, AreSentOnlyWhereAPageSendsThem) {
  const auto& c = GetParam();
  EXPECT_EQ(framework::event_allowed(permission_table(), c.window, c.event), c.allowed) << c.window << " -> " << c.event;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageEvents,
    ::testing::Values(
        EventCase{"main", "mini-state", true}, EventCase{"main", "tray-action", true}, EventCase{"main", "echo", true},
        EventCase{"quick", "quick-acted", true}, EventCase{"quick", "mini-action", false},
        EventCase{"quick", "mini-state", false},
        EventCase{"mini", "mini-action", true}, EventCase{"mini", "mini-hello", true},
        EventCase{"mini", "mini-state", false}, EventCase{"mini", "quick-acted", false},
        EventCase{"team-7", "quick-acted", false}, EventCase{"team-7", "mini-action", false},
        EventCase{"team-7", "mini-state", false}, EventCase{"team-7", "echo", false},
        EventCase{"team", "quick-acted", false}, EventCase{"", "mini-hello", false}));

// What the host sends, the pages act on for the user (the menu-bar item's choices, the bar's keys, the
// shortcut, an update, a panel shown, a window's own events): no page but the main window's sends them.
TEST(PageEvents, TheHostsOwnComeFromNoOtherPage) {
  std::vector<std::string> host_events{"tray-action", "global-shortcut", "quick-shown", "mini-shown",
                                       "vantle://move", "vantle://resize",
                                       std::string(framework::kReopenEvent),
                                       std::string(framework::kUpdaterProgressEvent),
                                       std::string(busy::kInputEvent)};
  for (const auto kind : {framework::WindowEventKind::CloseRequested, framework::WindowEventKind::Focused,
                          framework::WindowEventKind::Blurred})
    host_events.emplace_back(*page_window_event(kind));
  for (const std::string& event : host_events) {
    EXPECT_TRUE(framework::event_allowed(permission_table(), "main", event)) << event;
    for (const char* window : {"quick", "mini", "team-1", "team-42"})
      EXPECT_FALSE(framework::event_allowed(permission_table(), window, event)) << window << " -> " << event;
  }
}

struct UrlCase {
  const char* window;
  const char* url;
  bool allowed;
};

class OpenerPatterns : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenerPatterns, AcceptUrlsByWindowLabel) {
  const auto& c = GetParam();
  EXPECT_EQ(framework::url_allowed(permission_table(), c.window, c.url), c.allowed) << c.window << " -> " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenerPatterns,
    ::testing::Values(UrlCase{"team-7", "https://example.com/a", true}, UrlCase{"team-7", "http://example.com", true},
                      UrlCase{"mini", "mailto:me@example.com", true}, UrlCase{"quick", "tel:+441234", true},
                      UrlCase{"main", "clickup://task/1", true}, UrlCase{"team-7", "clickup://task/1", false},
                      UrlCase{"main", "missive://open", true}, UrlCase{"mini", "missive://open", false},
                      UrlCase{"main", "x-apple-reminderkit://REMCDReminder/1", true},
                      UrlCase{"main", "x-apple.systempreferences:com.apple.preference", true},
                      UrlCase{"team-7", "x-apple.systempreferences:com.apple.preference", false},
                      UrlCase{"main", "ftp://example.com/file", false}, UrlCase{"team-7", "ftp://example.com", false},
                      UrlCase{"mini", "ftp://example.com", false}, UrlCase{"main", "file:///etc/passwd", false},
                      UrlCase{"main", "javascript:alert(1)", false}, UrlCase{"main", "https:/x", false},
                      UrlCase{"main", "HTTPS://EXAMPLE.COM", true}));

TEST(ContentSecurityPolicy, LetsScriptsComeOnlyFromTheAppAndImagesFromTheWeb) {
  const std::string csp = framework::render_csp(content_security_policy());
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("img-src 'self' data: blob: http: https:;"), std::string::npos) << csp;
  EXPECT_NE(csp.find("connect-src 'self' ipc: http://ipc.localhost http: https: ws: wss:;"), std::string::npos) << csp;
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline'"), std::string::npos) << csp;
}

TEST(Windows, MainIsVisibleAndThePanelsStartHidden) {
  const auto windows = window_configs();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].label, "main");
  EXPECT_TRUE(windows[0].visible);
  EXPECT_EQ(windows[0].min_size, (std::pair<int, int>{380, 560}));
  for (const auto& panel : {windows[1], windows[2]}) {
    EXPECT_FALSE(panel.visible) << panel.label;
    EXPECT_FALSE(panel.decorations) << panel.label;
    EXPECT_TRUE(panel.always_on_top && panel.skip_taskbar && panel.visible_on_all_workspaces) << panel.label;
  }
  EXPECT_EQ(windows[1].page, "panel.html#quick");
  EXPECT_EQ(windows[2].page, "panel.html#mini");
  const auto team = team_window_config(12, "Acme");
  EXPECT_EQ(team.label, "team-12");
  EXPECT_EQ(team.page, "index.html#team=12");
}

TEST(EmbeddedAssets, HoldTheBuiltPageByteForByte) {
  const auto table = embedded_assets();
  ASSERT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const auto& a, const auto& b) { return a.path < b.path; }));
  const framework::Asset* page = framework::find_asset(table, "/");
  if (!page) GTEST_SKIP() << "this build embeds no web UI";
  std::ifstream in(VANTLE_UI_DIST "/index.html", std::ios::binary);
  const std::string on_disk(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(framework::decompress_asset(*page), on_disk);
  for (const auto& asset : table) EXPECT_TRUE(framework::decompress_asset(asset)) << asset.path;
  // Every window's page is among them.
  auto pages = window_configs();
  pages.push_back(team_window_config(12, "Acme"));
  for (const auto& w : pages) {
    const std::string path = "/" + w.page.substr(0, w.page.find('#'));
    EXPECT_NE(framework::find_asset(table, path), nullptr) << w.label << " loads " << path;
  }
}

struct FolderCase {
  const char* xdg_state_home;
  const char* home;
  const char* expected;  // null: no folder
};

class LogFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LogFolder, FollowsTheXdgStateFolder) {
  const auto& c = GetParam();
  const auto folder = log_folder(c.xdg_state_home, c.home, kIdentifier);
  if (c.expected) EXPECT_EQ(folder, std::filesystem::path(c.expected));
  else EXPECT_FALSE(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFolder,
                         ::testing::Values(FolderCase{"/x/state", "/home/u", "/x/state/com.vantle.desktop"},
                                           FolderCase{nullptr, "/home/u", "/home/u/.local/state/com.vantle.desktop"},
                                           FolderCase{"", "/home/u", "/home/u/.local/state/com.vantle.desktop"},
                                           FolderCase{"relative", "/home/u", "/home/u/.local/state/com.vantle.desktop"},
                                           FolderCase{nullptr, nullptr, nullptr}, FolderCase{nullptr, "", nullptr}));

}  // namespace
}  // namespace vantle::app

namespace vantle::app {
namespace {

TEST(PageSettings, OffersOnlyAUsableHubUrl) {
  struct Case { const char* env; const char* hub; };
  const Case cases[] = {
      {"http://127.0.0.1:8055", "http://127.0.0.1:8055"},
      {"https://hub.example.com/", "https://hub.example.com/"},
      {nullptr, nullptr},
      {"", nullptr},
      {"127.0.0.1:8055", nullptr},              // no scheme
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"http://", nullptr},
      {"http:///path", nullptr},
      {"http://a b", nullptr},
      {"http://x\"};alert(1);//", nullptr},
      {"http://h\xc3\xa9", nullptr},             // not ASCII
  };
  for (const auto& c : cases) {
    const auto settings = page_settings(c.env);
    ASSERT_TRUE(settings.is_object());
    if (c.hub) EXPECT_EQ(settings.value("hubUrl", ""), c.hub) << c.env;
    else EXPECT_FALSE(settings.contains("hubUrl")) << (c.env ? c.env : "(unset)");
  }
  EXPECT_FALSE(page_settings(std::string("http://") .append(2050, 'a').c_str()).contains("hubUrl"));
}

TEST(PageSettings, TellWhetherThisBuildUpdatesItself) {
  EXPECT_EQ(page_settings(nullptr, true).value("updates", ""), "yes");
  EXPECT_EQ(page_settings("http://127.0.0.1:8055", false).value("updates", ""), "no");
  // This build: a feed and a key, or it does not update itself.
  const bool configured = !update_hub_url().empty() && !update_public_key().empty();
  EXPECT_EQ(page_settings(nullptr).value("updates", ""), configured ? "yes" : "no");
}

}  // namespace
}  // namespace vantle::app
