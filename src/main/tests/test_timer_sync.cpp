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
  // Enabled unless stated otherwise, as in the menu protocol, where an entry without an `enabled`
  // property counts as enabled.
  bool enabled = true;
};

// The menu as a panel reads it: label and enabled state of each entry that has a label.
std::vector<Entry> read_menu(GDBusConnection* conn, const std::string& name) {
  // Parent 0 is the root of the menu, depth -1 asks for all levels below it, and the empty name
  // list asks for all properties. The `@as` in the format takes that list as a ready-made variant.
  CallResult r = call(conn, name, Tray::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  EXPECT_EQ(r.error, "");
  std::vector<Entry> out;
  // A failed call gives an empty list, which the callers' size checks then report, instead of
  // reading from a null reply.
  if (!r.value) return out;
  // The reply is a revision number followed by the root node. A node is an id, a property map and
  // an array of children, hence child 1 here and child 2 below.
  GVariant* layout = g_variant_get_child_value(r.value.get(), 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Children travel wrapped in a variant, so each one is unwrapped before its property map at
    // index 1 can be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    gboolean enabled = TRUE;
    // `&s` lends a pointer into `props` without copying. `push_back` copies the text into a
    // `std::string`, which has to happen before `props` is released below. Entries without a
    // label, such as separators, are passed over.
    if (g_variant_lookup(props, "label", "&s", &label)) {
      // The lookup leaves `enabled` untouched when the property is absent, so the TRUE set above
      // stands.
      g_variant_lookup(props, "enabled", "b", &enabled);
      out.push_back({label, enabled != FALSE});
    }
    // Each GLib getter used above returned a reference of its own, so every one is given back
    // once, inner values first.
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  return out;
}

// Reads the title back over the bus. "(none)" stands for a property that could not be read, which
// keeps that case apart from a title that is present but empty.
std::string title_of(GDBusConnection* conn, const std::string& name) {
  auto v = tray_test::item_property(conn, name, Tray::kItemPath, "XAyatanaLabel");
  return v ? g_variant_get_string(v.get(), nullptr) : "(none)";
}

// One later state as the page sends it.
nlohmann::json step(nlohmann::json after, nlohmann::json title = "● 24:58") {
  // `after` and `title` are taken as JSON rather than as a number and a string, so that cases can
  // pass a wrong type, such as "1000" or null, while the other three fields stay valid.
  return {{"after", std::move(after)}, {"title", std::move(title)}, {"toggleLabel", "Pause (interruption)"},
          {"toggleEnabled", true}, {"stopEnabled", true}};
}

struct TrayCase {
  std::string name;
  std::vector<std::string> ids;  // the menu's entries besides "show" and "quit"
  TrayPayload payload;
  // No value means that all steps are expected to succeed.
  std::optional<std::string> error;
  std::string title;             // read back afterwards
  std::vector<Entry> entries;    // read back afterwards, "show" and "quit" left out
};

void PrintTo(const TrayCase& c, std::ostream* os) { *os << c.name; }

class SetTrayState : public ::testing::TestWithParam<TrayCase> {};

// Builds a real item with the case's entries between "show" and "quit", applies the payload and
// reads everything back over the bus. What was written before a failure must still be there, and
// what comes after it must be untouched; that is how the order of the steps is checked.
TEST_P(SetTrayState, WritesInOrderAndStopsAtTheFirstFailure) {
  const TrayCase& c = GetParam();
  framework::tray::TrayOptions options;
  options.id = "vantle";
  options.tooltip = "Vantle";
  options.items.push_back(MenuItem::item("show", "Show Vantle"));
  // The entries start disabled and with other labels than most payloads write, so an entry that
  // reads back enabled or as "Resume" was written by the call under test.
  for (const auto& id : c.ids) options.items.push_back(MenuItem::item(id, id == "toggle" ? "Pause" : "Stop", false));
  options.items.push_back(MenuItem::item("quit", "Quit Vantle"));
  auto created = Tray::create(std::move(options));
  ASSERT_TRUE(created.tray) << created.error;
  TrayState state;
  state.tray = std::shared_ptr<Tray>(std::move(created.tray));
  // A title left from before, so that the case with an empty title proves it was cleared and not
  // merely never set.
  state.tray->set_title("stale");

  EXPECT_EQ(apply_tray_state(state, c.payload), c.error);

  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  EXPECT_EQ(title_of(conn, state.tray->bus_name()), c.title);
  auto menu = read_menu(conn, state.tray->bus_name());
  // At least "show" and "quit" must be there before the first and last entries are dropped, since
  // `erase(begin())` and `pop_back` are undefined on an empty vector.
  ASSERT_GE(menu.size(), 2u);
  menu.erase(menu.begin());
  menu.pop_back();
  // This has to stop the test on a mismatch, because the loop below indexes both lists with the
  // same `i`.
  ASSERT_EQ(menu.size(), c.entries.size());
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].label, c.entries[i].label) << i;
    EXPECT_EQ(menu[i].enabled, c.entries[i].enabled) << i;
  }
  g_object_unref(conn);
}

// The fields are title, toggle label, toggle enabled and stop enabled, in that order.
const TrayPayload kRunning{"● 24:59", "Pause (interruption)", true, true};
const TrayPayload kPaused{"❚❚ 00:03", "Resume", true, true};

// The two failing cases show that nothing is rolled back. Without a toggle entry the title is
// already "❚❚ 00:03" but "Stop" is still disabled, as its step was not reached. Without a stop
// entry the toggle has already become an enabled "Resume" when the error comes back.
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

// Three messages that fail at different points: a null title is refused as an argument, valid
// arguments get as far as the absent menu-bar item, and a bad `next` list is refused before that
// absence is noticed.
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
  // An empty title is a valid argument, unlike null, so this one reaches the check for the item
  // itself.
  const auto no_app = ask({{"title", ""}, {"toggleLabel", "Pause"}, {"toggleEnabled", false}, {"stopEnabled", false}});
  EXPECT_FALSE(no_app.ok);
  EXPECT_EQ(no_app.value, "the menu-bar item is not there");
  // The second state is due at 500 ms, before the first at 1000 ms. The message counts from zero,
  // so it names state 1.
  const auto bad_next = ask({{"title", ""}, {"toggleLabel", "Pause"}, {"toggleEnabled", false}, {"stopEnabled", false},
                             {"next", {step(1000), step(500)}}});
  EXPECT_FALSE(bad_next.ok);
  EXPECT_EQ(bad_next.value, invalid_arg_text("set_tray_state", "next", "later state 1: `after` comes before the state before it"));
}

// ---- the states handed over ahead --------------------------------------------------------------

struct StepsCase {
  std::string name;
  nlohmann::json next;
  std::vector<std::int64_t> afters;  // when read
  // Empty for a list that should be read; `afters` is then compared. Otherwise only this part of
  // the reason has to appear in the answer.
  std::string refused;               // else: the reason, in part
};

void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class ReadTraySteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(ReadTraySteps, ReadsInOrderOrRefusesTheWholeList) {
  const StepsCase& c = GetParam();
  auto read = read_tray_steps(c.next);
  if (c.refused.empty()) {
    // `read` holds either the steps or the reason for refusing. The text after `<<` is evaluated
    // only when the check fails, and by then the variant holds the string, so `std::get` does not
    // throw on the good path.
    ASSERT_TRUE(std::holds_alternative<std::vector<TrayStep>>(read)) << std::get<std::string>(read);
    std::vector<std::int64_t> afters;
    for (const auto& s : std::get<std::vector<TrayStep>>(read)) afters.push_back(s.after_ms);
    EXPECT_EQ(afters, c.afters);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find(c.refused), std::string::npos) << std::get<std::string>(read);
  }
}

// The `<=` makes the list one longer than the limit. The times rise by 1 ms per entry, so the list
// is in order and its length is what gets it refused.
nlohmann::json too_many() {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i <= kMaxTraySteps; ++i) list.push_back(step(i));
  return list;
}

// Two states may share a time, as with 1995 twice, but none may lie before its predecessor.
// `kMaxTrayAheadMs + 1` is the first value past the upper bound. One bad entry refuses the whole
// list, with no partial result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTraySteps,
    ::testing::Values(
        StepsCase{"NullIsNone", nullptr, {}, ""},
        StepsCase{"InOrder", {step(995), step(1995), step(1995), step(2995)}, {995, 1995, 1995, 2995}, ""},
        StepsCase{"NotAList", {{"after", 1}}, {}, "expected a list"},
        StepsCase{"Backwards", {step(2000), step(1000)}, {}, "later state 1: `after` comes before"},
        StepsCase{"Negative", {step(-1)}, {}, "whole number of ms"},
        StepsCase{"Fraction", {step(0.5)}, {}, "whole number of ms"},
        StepsCase{"BeyondAnHour", {step(kMaxTrayAheadMs + 1)}, {}, "whole number of ms"},
        StepsCase{"AfterAsText", {step("1000")}, {}, "`after` must be a number"},
        StepsCase{"NullTitle", {step(1000, nullptr)}, {}, "`title` must be a string"},
        StepsCase{"MissingFlag", {{{"after", 1}, {"title", ""}, {"toggleLabel", "Pause"}, {"toggleEnabled", true}}},
                  {}, "`stopEnabled` must be true or false"},
        StepsCase{"TooMany", too_many(), {}, "more than 1000"}),
    [](const auto& info) { return info.param.name; });

// A step is due from the very millisecond it names: 99 gives 0 and 100 gives 1. At 200 the count
// jumps from 1 to 3 because two steps share that time. A negative elapsed time or an empty list
// gives 0.
TEST(TrayStepsDue, CountsTheStepsWhoseTimeHasCome) {
  std::vector<TrayStep> steps{{100, {}}, {200, {}}, {200, {}}, {300, {}}};
  const std::vector<std::pair<std::int64_t, std::size_t>> cases{{-5, 0}, {0, 0}, {99, 0}, {100, 1}, {199, 1},
                                                                {200, 3}, {299, 3}, {300, 4}, {10'000, 4}};
  for (const auto& [elapsed, due] : cases) EXPECT_EQ(tray_steps_due(steps, elapsed), due) << elapsed;
  EXPECT_EQ(tray_steps_due({}, 1000), 0u);
}

// Runs plans against a real item in real time: two steps shown in turn, a plan replaced before its
// step is due, and a plan that outlives its item.
TEST(TrayPlan, ShowsEachStateAtItsTimeUntilReplaced) {
  framework::tray::TrayOptions options;
  options.id = "vantle-plan";
  options.tooltip = "Vantle";
  options.items.push_back(MenuItem::item("toggle", "Pause", false));
  options.items.push_back(MenuItem::item("stop", "Stop", false));
  auto created = Tray::create(std::move(options));
  ASSERT_TRUE(created.tray) << created.error;
  TrayState state;
  state.tray = std::shared_ptr<Tray>(std::move(created.tray));
  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  const std::string name = state.tray->bus_name();

  ASSERT_EQ(apply_tray_state(state, {"● 25:00", "Pause (interruption)", true, true}), std::nullopt);
  // Taken before the plan starts, so the time measured from here can't be shorter than the plan's
  // own, and the lower bound of 150 ms below holds however slow the machine is.
  const auto begun = std::chrono::steady_clock::now();
  start_tray_plan(state, {{150, {"● 24:59", "Pause (interruption)", true, true}},
                          {300, {"❚❚ 00:01", "Resume", true, true}}});
  // Starting a plan changes nothing by itself: the state applied just before stays until the first
  // step is due.
  EXPECT_EQ(title_of(conn, name), "● 25:00");
  ASSERT_TRUE(spin_until([&] { return title_of(conn, name) == "● 24:59"; }, 5));
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(150));
  ASSERT_TRUE(spin_until([&] { return title_of(conn, name) == "❚❚ 00:01"; }, 5));
  auto menu = read_menu(conn, name);
  // This item was made without "show" and "quit", so the toggle is entry 0.
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].label, "Resume");

  // A new message drops what was left: the step due at 200 ms never shows.
  start_tray_plan(state, {{200, {"never", "Pause", false, false}}});
  // Same order as for a new message: the present state is written first, then the plan is
  // replaced. The empty plan below is enough to drop the pending step.
  ASSERT_EQ(apply_tray_state(state, {"", "Pause (interruption)", false, false}), std::nullopt);
  start_tray_plan(state, {});
  // 500 ms is well past the 200 ms at which the dropped step would have shown, so a title that is
  // still empty means it was really dropped.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  spin_until([&] { return std::chrono::steady_clock::now() > until; }, 5);
  EXPECT_EQ(title_of(conn, name), "");

  // The item gone, a plan left running does nothing.
  start_tray_plan(state, {{50, {"late", "Pause", true, true}}});
  // Let go of the item while a step is pending at 50 ms. The wait of 200 ms below carries the test
  // past that moment; there is no value to compare, only that the late step does no harm without
  // an item.
  state.tray.reset();
  const auto after = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  spin_until([&] { return std::chrono::steady_clock::now() > after; }, 5);
  g_object_unref(conn);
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
  // `granted()` keeps every lock ever handed out, while `open_locks()` counts those still held.
  // One grant after two switches shows that the second asked for nothing.
  ASSERT_EQ(logind.granted().size(), 1u);
  const auto lock = logind.granted()[0];
  EXPECT_EQ(lock.what, "sleep");
  EXPECT_EQ(lock.who, "Vantle");
  EXPECT_EQ(lock.why, "Vantle is timing, or listening to the BUSY Bar's buttons.");
  // A delay lock only postpones sleep for a limited time, whereas a block lock would forbid it.
  EXPECT_EQ(lock.mode, "delay");
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));

  guard.set(ActivitySlot::Timing, false);
  guard.set(ActivitySlot::Timing, false);
  // A lock ends when its file descriptor is closed, which the other side notices a little later,
  // so the count is waited for and not read once.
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
  // Switching one slot off must leave the other's lock alone, which would fail if both shared a
  // single token.
  EXPECT_TRUE(guard.holds_token(ActivitySlot::Listening));
  EXPECT_FALSE(guard.holds_token(ActivitySlot::Timing));
}

TEST_F(ActivityOverLogind, LocksAreClosedWhileTheSystemSleepsAndRetakenOnWaking) {
  // No value means that the watch was set up. It has to be in place before the first sleep signal
  // is sent below.
  ASSERT_EQ(inhibitor.watch_sleep([this](bool sleeping) { guard.system_sleeping(sleeping); }), std::nullopt);
  guard.set(ActivitySlot::Timing, true);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));

  logind.prepare_for_sleep(true);
  EXPECT_TRUE(spin_until([&] { return !guard.holds_token(ActivitySlot::Timing); }, 10));
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 0; }));
  // Switching on while asleep takes nothing: the lock would only hold sleep up.
  guard.set(ActivitySlot::Listening, true);
  // Still the single grant made for Timing before sleep.
  EXPECT_EQ(logind.granted().size(), 1u);

  logind.prepare_for_sleep(false);
  // Both slots are on by now, though Listening was switched on during sleep, so waking has to take
  // a lock for each of them.
  EXPECT_TRUE(spin_until([&] { return guard.holds_token(ActivitySlot::Timing); }, 10));
  EXPECT_TRUE(guard.holds_token(ActivitySlot::Listening));
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 2; }));
  // One lock before sleep and two on waking: 1 + 2 = 3. A lock given up for sleep is not reused.
  EXPECT_EQ(logind.granted().size(), 3u);
}

struct NoLockCase {
  std::string name;
  // True gives a bus on which no logind answers, false gives an address where no bus listens. The
  // guard must behave alike in both.
  bool bus_exists;
};

void PrintTo(const NoLockCase& c, std::ostream* os) { *os << c.name; }

class ActivityWithoutLogind : public ::testing::TestWithParam<NoLockCase> {};

// A slot being on and a lock being held are separate things: without logind the slot still reports
// on, but holds no token.
TEST_P(ActivityWithoutLogind, IsLoggedOnceAndTheSlotStaysOn) {
  std::optional<testing::PrivateSystemBus> bus;
  if (GetParam().bus_exists) bus.emplace();
  LogindInhibitor inhibitor(bus ? bus->address() : "unix:path=/nonexistent/vantle-test-bus");
  std::vector<std::string> logged;
  ActivityGuard guard([&] { return inhibitor.inhibit(); }, [&](std::string_view t) { logged.emplace_back(t); });
  guard.set(ActivitySlot::Timing, true);
  guard.set(ActivitySlot::Timing, false);
  // This second try fails like the first, yet the log must stay at one line, so switching a slot
  // off doesn't reset its record of having complained.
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

// Goes through the command and the app-wide guard instead of a guard built by the test, so the
// state it leaves behind is shared by the whole process; the slot is off again at the end.
TEST(SetTimingCommand, SwitchesTheAppsTimingSlotThroughTheSystemBus) {
  testing::PrivateSystemBus bus;
  testing::FakeLogind logind(bus.address());
  // Has to be set before the first `set_timing`, so that the app's own connection to the system
  // bus lands on the private one. The last argument replaces a value that is already there.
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
  // Repeating the same state succeeds as well, without a second lock.
  EXPECT_TRUE(send({{"active", true}}).ok);
  EXPECT_EQ(logind.granted().size(), 1u);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 1; }));
  EXPECT_TRUE(send({{"active", false}}).ok);
  EXPECT_TRUE(wait_for([&] { return logind.open_locks() == 0; }));
  // Text in place of a boolean is refused and leaves the slot as it was, which is off since the
  // message before.
  EXPECT_FALSE(send({{"active", "yes"}}).ok);
  EXPECT_FALSE(app_activity().is_on(ActivitySlot::Timing));
}

}  // namespace
}  // namespace vantle::app
