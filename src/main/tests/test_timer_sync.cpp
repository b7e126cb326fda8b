// The timer sync's host side: set_tray_state writing the real menu-bar item (read back over D-Bus as
// a panel reads it), and the activity guard against a stand-in logind on a private system bus.
// Runs inside its own dbus-run-session (the session bus of the menu-bar item).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include "fake_logind.h"
#include "framework/async_runtime.h"
#include "framework/tray/tests/tray_test_support.h"
#include "framework/tray/tray.h"
#include "main/app_activity.h"
#include "main/dispatcher.h"
#include "main/timer_sync.h"

namespace vantle::app {
namespace {

using framework::tray::MenuItem;
using framework::tray::Tray;
using tray_test::call;
using tray_test::CallResult;
using tray_test::print;
using tray_test::spin_until;

// ---- set_tray_state -----------------------------------------------------------------------------

struct Entry {
  std::string label;
  bool enabled = true;
};

// The menu as a panel reads it: label and enabled state of each entry that has a label.
std::vector<Entry> read_menu(GDBusConnection* conn, const std::string& name) {
  CallResult r = call(conn, name, Tray::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  EXPECT_EQ(r.error, "");
  std::vector<Entry> out;
  if (!r.value) return out;
  GVariant* layout = g_variant_get_child_value(r.value.get(), 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "label", "&s", &label)) {
      g_variant_lookup(props, "enabled", "b", &enabled);
      out.push_back({label, enabled != FALSE});
    }
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  return out;
}

std::string title_of(GDBusConnection* conn, const std::string& name) {
  auto v = tray_test::item_property(conn, name, Tray::kItemPath, "XAyatanaLabel");
  return v ? g_variant_get_string(v.get(), nullptr) : "(none)";
}

struct TrayCase {
  std::string name;
  std::vector<std::string> ids;  // the menu's entries besides "show" and "quit"
  TrayPayload payload;
  std::optional<std::string> error;
  std::string title;             // read back afterwards
  std::vector<Entry> entries;    // read back afterwards, "show" and "quit" left out
};

void PrintTo(const TrayCase& c, std::ostream* os) { *os << c.name; }

class SetTrayState : public ::testing::TestWithParam<TrayCase> {};

TEST_P(SetTrayState, WritesInOrderAndStopsAtTheFirstFailure) {
  const TrayCase& c = GetParam();
  framework::tray::TrayOptions options;
  options.id = "vantle";
  options.tooltip = "Vantle";
  options.items.push_back(MenuItem::item("show", "Show Vantle"));
  for (const auto& id : c.ids) options.items.push_back(MenuItem::item(id, id == "toggle" ? "Pause" : "Stop", false));
  options.items.push_back(MenuItem::item("quit", "Quit Vantle"));
  auto created = Tray::create(std::move(options));
  ASSERT_TRUE(created.tray) << created.error;
  TrayState state;
  state.tray = std::shared_ptr<Tray>(std::move(created.tray));
  state.tray->set_title("stale");

  EXPECT_EQ(apply_tray_state(state, c.payload), c.error);

  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  EXPECT_EQ(title_of(conn, state.tray->bus_name()), c.title);
  auto menu = read_menu(conn, state.tray->bus_name());
  ASSERT_GE(menu.size(), 2u);
  menu.erase(menu.begin());
  menu.pop_back();
  ASSERT_EQ(menu.size(), c.entries.size());
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].label, c.entries[i].label) << i;
    EXPECT_EQ(menu[i].enabled, c.entries[i].enabled) << i;
  }
  g_object_unref(conn);
}

const TrayPayload kRunning{"● 24:59", "Pause (interruption)", true, true};
const TrayPayload kPaused{"❚❚ 00:03", "Resume", true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, SetTrayState,
    ::testing::Values(
        TrayCase{"AllFourSteps", {"toggle", "stop"}, kRunning, std::nullopt, "● 24:59",
                 {{"Pause (interruption)", true}, {"Stop", true}}},
        TrayCase{"EmptyTitleClearsAndEntriesDisable", {"toggle", "stop"}, {"", "Pause (interruption)", false, false},
                 std::nullopt, "", {{"Pause (interruption)", false}, {"Stop", false}}},
        TrayCase{"MarkupInTheTitleStaysText", {"toggle", "stop"}, {"<b>x</b> & y", "Resume", true, true},
                 std::nullopt, "<b>x</b> & y", {{"Resume", true}, {"Stop", true}}},
        TrayCase{"NoToggleEntryStopsAfterTheTitle", {"stop"}, kPaused, missing_entry_text("toggle"), "❚❚ 00:03",
                 {{"Stop", false}}},
        TrayCase{"NoStopEntryStopsAfterTheToggle", {"toggle"}, kPaused, missing_entry_text("stop"), "❚❚ 00:03",
                 {{"Resume", true}}}),
    [](const auto& info) { return info.param.name; });

TEST(SetTrayStateCommand, RefusesANullTitleAndAnswersWithoutAnApp) {
  framework::AsyncRuntime runtime;
  Dispatcher dispatcher(runtime);
  register_timer_sync_commands(dispatcher);
  auto ask = [&](nlohmann::json args) {
    std::promise<framework::Reply> answered;
    framework::Request request;
    request.command = "set_tray_state";
    request.args = std::move(args);
    request.respond = [&](framework::Reply reply) { answered.set_value(std::move(reply)); };
    EXPECT_TRUE(dispatcher.handle(request));
    return answered.get_future().get();
  };
  const auto refused = ask({{"title", nullptr}, {"toggleLabel", "Pause"}, {"toggleEnabled", false}, {"stopEnabled", false}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, invalid_arg_text("set_tray_state", "title", "invalid type: null, expected a string"));
  const auto no_app = ask({{"title", ""}, {"toggleLabel", "Pause"}, {"toggleEnabled", false}, {"stopEnabled", false}});
  EXPECT_FALSE(no_app.ok);
  EXPECT_EQ(no_app.value, "the menu-bar item is not there");
}

// ---- the activity guard -------------------------------------------------------------------------

template <class Pred>
bool wait_for(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class ActivityOverLogind : public ::testing::Test {
 protected:
  testing::PrivateSystemBus bus;
  testing::FakeLogind logind{bus.address()};
  LogindInhibitor inhibitor{bus.address()};
  std::vector<std::string> logged;
  ActivityGuard guard{[this] { return inhibitor.inhibit(); }, [this](std::string_view t) { logged.emplace_back(t); }};
};

TEST_F(ActivityOverLogind, OnTwiceTakesOneDelayLockOffTwiceReleasesIt) {
  guard.set(ActivitySlot::Timing, true);
  guard.set(ActivitySlot::Timing, true);
  ASSERT_EQ(logind.granted().size(), 1u);
  const auto lock = logind.granted()[0];
  EXPECT_EQ(lock.what, "sleep");
  EXPECT_EQ(lock.who, "Vantle");
  EXPECT_EQ(lock.why, "Vantle is timing, or listening to the BUSY Bar's buttons.");
  EXPECT_EQ(lock.mode, "delay");
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));

  guard.set(ActivitySlot::Timing, false);
  guard.set(ActivitySlot::Timing, false);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 0; }));
  EXPECT_EQ(logind.granted().size(), 1u);
  EXPECT_FALSE(guard.is_on(ActivitySlot::Timing));
  EXPECT_TRUE(logged.empty());
}

TEST_F(ActivityOverLogind, TheTwoSlotsHoldLocksOfTheirOwn) {
  guard.set(ActivitySlot::Timing, true);
  guard.set(ActivitySlot::Listening, true);
  EXPECT_EQ(logind.granted().size(), 2u);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 2; }));
  guard.set(ActivitySlot::Timing, false);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));
  EXPECT_TRUE(guard.holds_token(ActivitySlot::Listening));
  EXPECT_FALSE(guard.holds_token(ActivitySlot::Timing));
}

TEST_F(ActivityOverLogind, LocksAreClosedWhileTheSystemSleepsAndRetakenOnWaking) {
  ASSERT_EQ(inhibitor.watch_sleep([this](bool sleeping) { guard.system_sleeping(sleeping); }), std::nullopt);
  guard.set(ActivitySlot::Timing, true);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));

  logind.prepare_for_sleep(true);
  EXPECT_TRUE(spin_until([&] { return !guard.holds_token(ActivitySlot::Timing); }, 10));
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 0; }));
  // Switching on while asleep takes nothing: the lock would only hold sleep up.
  guard.set(ActivitySlot::Listening, true);
  EXPECT_EQ(logind.granted().size(), 1u);

  logind.prepare_for_sleep(false);
  EXPECT_TRUE(spin_until([&] { return guard.holds_token(ActivitySlot::Timing); }, 10));
  EXPECT_TRUE(guard.holds_token(ActivitySlot::Listening));
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 2; }));
  EXPECT_EQ(logind.granted().size(), 3u);
}

struct NoLockCase {
  std::string name;
  bool bus_exists;
};

void PrintTo(const NoLockCase& c, std::ostream* os) { *os << c.name; }

class ActivityWithoutLogind : public ::testing::TestWithParam<NoLockCase> {};

TEST_P(ActivityWithoutLogind, IsLoggedOnceAndTheSlotStaysOn) {
  std::optional<testing::PrivateSystemBus> bus;
  if (GetParam().bus_exists) bus.emplace();
  LogindInhibitor inhibitor(bus ? bus->address() : "unix:path=/nonexistent/vantle-test-bus");
  std::vector<std::string> logged;
  ActivityGuard guard([&] { return inhibitor.inhibit(); }, [&](std::string_view t) { logged.emplace_back(t); });
  guard.set(ActivitySlot::Timing, true);
  guard.set(ActivitySlot::Timing, false);
  guard.set(ActivitySlot::Timing, true);
  EXPECT_TRUE(guard.is_on(ActivitySlot::Timing));
  EXPECT_FALSE(guard.holds_token(ActivitySlot::Timing));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("cannot keep the system from sleeping"), std::string::npos) << logged[0];
  // The other slot logs its own first failure.
  guard.set(ActivitySlot::Listening, true);
  EXPECT_EQ(logged.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivityWithoutLogind,
                         ::testing::Values(NoLockCase{"NoLogindOnTheBus", true}, NoLockCase{"NoSystemBus", false}),
                         [](const auto& info) { return info.param.name; });

TEST(SetTimingCommand, SwitchesTheAppsTimingSlotThroughTheSystemBus) {
  testing::PrivateSystemBus bus;
  testing::FakeLogind logind(bus.address());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  framework::AsyncRuntime runtime;
  Dispatcher dispatcher(runtime);
  register_timer_sync_commands(dispatcher);
  auto send = [&](nlohmann::json args) {
    std::promise<framework::Reply> answered;
    framework::Request request;
    request.command = "set_timing";
    request.args = std::move(args);
    request.respond = [&](framework::Reply reply) { answered.set_value(std::move(reply)); };
    EXPECT_TRUE(dispatcher.handle(request));
    return answered.get_future().get();
  };
  EXPECT_TRUE(send({{"active", true}}).ok);
  EXPECT_TRUE(send({{"active", true}}).ok);
  EXPECT_EQ(logind.granted().size(), 1u);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));
  EXPECT_TRUE(send({{"active", false}}).ok);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 0; }));
  EXPECT_FALSE(send({{"active", "yes"}}).ok);
  EXPECT_FALSE(app_activity().is_on(ActivitySlot::Timing));
}

}  // namespace
}  // namespace vantle::app
