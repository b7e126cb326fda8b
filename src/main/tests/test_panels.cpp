// Where the quick entry panel and the mini timer open, what a click on the menu-bar icon does, and
// how a panel that lost focus settles.
#include <gtest/gtest.h>

#include <future>

#include "framework/async_runtime.h"
#include "main/dispatcher.h"
#include "main/panel_rules.h"
#include "main/panels.h"

namespace vantle::app::panels {
namespace {

using namespace std::chrono_literals;

// A 1440 x 900 display at the origin, a second one to its right, both at scale 2.
const Rect kLeft{0, 0, 1440, 900};
// In logical points, like kLeft: it starts at x 1440, where the left display ends.
const Rect kRight{1440, 0, 1920, 1080};
// The same two displays in device pixels with their scale: 2880 / 2 = 1440 and 3840 / 2 = 1920.
// Placement has to match these against the pointer's display, which is given in points.
const std::vector<Monitor> kMonitors{{{0, 0, 2880, 1800}, 2}, {{2880, 0, 3840, 2160}, 2}};

// The units are mixed on purpose: the pointer, its display and the expected origin are in points,
// while the icon and the monitors are in device pixels.
struct MiniCase {
  std::string name;
  PointerDisplay where;
  std::optional<Rect> icon;  // device pixels
  std::vector<Monitor> monitors;
  Point expected;
};

// GoogleTest finds this by argument lookup and prints the case's name on failure instead of its
// raw bytes.
void PrintTo(const MiniCase& c, std::ostream* os) { *os << c.name; }

class MiniPlacement : public ::testing::TestWithParam<MiniCase> {};

TEST_P(MiniPlacement, OpensWhereTheRuleSays) {
  const auto& c = GetParam();
  // The panel is 324 points wide, so centring it on x means starting at x - 162, the term seen in
  // the expected values.
  const Point p = mini_timer_origin(c.where, c.icon, c.monitors, 324);
  EXPECT_DOUBLE_EQ(p.x, c.expected.x);
  EXPECT_DOUBLE_EQ(p.y, c.expected.y);
}

// First case: the icon's centre is (1980 + 40 / 2) / 2 = 1000 and its bottom 48 / 2 = 24, so the
// panel opens at 838, 24. A bottom of (92 + 48) / 2 = 70 is past the limit of 60, so y becomes 28
// below the display's top. An icon too far sideways loses its say over x but still sets y. Near
// the right edge, 1430 - 162 = 1268 would run off the display, so x is held at 1440 - 324 = 1116.
// Without a matching monitor the icon is not used at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, MiniPlacement,
    ::testing::Values(
        // Icon centre 1000 (device 1980..2020 at scale 2), bottom 24: under the icon.
        MiniCase{"UnderTheIconWithItsBottom24Down", {{1010, 12}, kLeft}, Rect{1980, 0, 40, 48}, kMonitors,
                 {1000 - 162, 24}},
        MiniCase{"IconBottom70DownUsesTopPlus28", {{1010, 12}, kLeft}, Rect{1980, 92, 40, 48}, kMonitors,
                 {1000 - 162, 28}},
        MiniCase{"IconBottomsAt20And60AreUsed", {{1010, 12}, kLeft}, Rect{1980, 0, 40, 40}, kMonitors,
                 {1000 - 162, 20}},
        MiniCase{"IconBottomAt60IsUsed", {{1010, 12}, kLeft}, Rect{1980, 80, 40, 40}, kMonitors, {1000 - 162, 60}},
        // The icon 200 points or more from the pointer: centred on the pointer's x.
        MiniCase{"Icon200PointsAwayCentresOnThePointer", {{800, 12}, kLeft}, Rect{2000, 0, 0, 48}, kMonitors,
                 {800 - 162, 24}},
        MiniCase{"Icon199PointsAwayIsFollowed", {{801, 12}, kLeft}, Rect{2000, 0, 0, 48}, kMonitors,
                 {1000 - 162, 24}},
        // The icon on another display than the pointer's.
        MiniCase{"IconOnAnotherDisplayCentresOnThePointer", {{2000, 12}, kRight}, Rect{2860, 0, 0, 48}, kMonitors,
                 {2000 - 162, 24}},
        MiniCase{"NearTheRightEdgeStaysOnTheDisplay", {{1430, 12}, kLeft}, Rect{2860, 0, 0, 48}, kMonitors,
                 {1440 - 324, 24}},
        MiniCase{"NearTheLeftEdgeStaysOnTheDisplay", {{5, 12}, kLeft}, std::nullopt, kMonitors, {0, 28}},
        MiniCase{"NoIconPointCentresOnThePointer", {{700, 400}, kLeft}, std::nullopt, kMonitors, {700 - 162, 28}},
        MiniCase{"NoMonitorMatchesTheDisplay", {{1010, 12}, kLeft}, Rect{1980, 0, 40, 48},
                 {{{0, 0, 1000, 1000}, 1}}, {1010 - 162, 28}},
        MiniCase{"MonitorsCouldNotBeListed", {{1010, 12}, kLeft}, Rect{1980, 0, 40, 48}, {}, {1010 - 162, 28}},
        MiniCase{"SecondDisplayUnderItsIcon", {{2000, 12}, kRight}, Rect{3980, 0, 40, 40}, kMonitors,
                 {2000 - 162, 20}}),
    [](const auto& info) { return info.param.name; });

TEST(QuickPlacement, CentredAtOneFifthOfTheDisplay) {
  struct Case {
    Rect display;
    double width;
    Point expected;
  };
  // Centred across and one fifth down, both counted from the display's own origin. On kLeft that
  // is (1440 - 640) / 2 = 400 and 900 / 5 = 180; the last case starts at y 30, so it gives 30 +
  // 800 / 5 = 190.
  for (const Case& c : {Case{kLeft, 640, {400, 180}}, Case{kRight, 640, {1440 + 640, 216}},
                        Case{{0, 30, 1280, 800}, 500, {390, 30 + 160}}}) {
    const Point p = quick_panel_origin(c.display, c.width);
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
  }
}

// A usable pair is divided, 648 / 2 = 324. Otherwise the third argument comes back as it is,
// already in points: 640 stays 640 even at scale 2. A scale of zero or less counts as missing,
// which also avoids dividing by zero.
TEST(LogicalWidth, FallsBackWhenTheWidthOrScaleIsUnusable) {
  EXPECT_DOUBLE_EQ(logical_width(648.0, 2.0, 640), 324);
  EXPECT_DOUBLE_EQ(logical_width(0.0, 2.0, 640), 640);
  EXPECT_DOUBLE_EQ(logical_width(std::nullopt, 2.0, 640), 640);
  EXPECT_DOUBLE_EQ(logical_width(600.0, std::nullopt, 324), 324);
  EXPECT_DOUBLE_EQ(logical_width(600.0, 0.0, 324), 324);
  EXPECT_DOUBLE_EQ(logical_width(600.0, -1.0, 324), 324);
}

// Only 0, 0 together means that no position was given. A single zero is a real position, as the
// last check with x 0 and y 14 shows.
TEST(IconRect, APointIsARectangleOfNoSizeAndTheOriginIsNone) {
  EXPECT_EQ(icon_rect_from_activate(0, 0), std::nullopt);
  const auto r = icon_rect_from_activate(1200, 14);
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->x, 1200);
  EXPECT_DOUBLE_EQ(r->y, 14);
  EXPECT_DOUBLE_EQ(r->width, 0);
  EXPECT_DOUBLE_EQ(r->height, 0);
  EXPECT_TRUE(icon_rect_from_activate(0, 14));
}

TEST(IconClickRule, TheClickThatHidTheMiniTimerDoesNotReopenIt) {
  // The rule takes the current time as an argument, so no test sleeps. Starting 10 s after the
  // clock's epoch keeps the subtracted times positive.
  const auto t = Clock::time_point{} + 10s;
  struct Case {
    bool exists, visible;
    std::optional<Clock::time_point> hidden_at;
    IconClick expected;
  };
  // The time of hiding matters only for a panel that exists and is hidden: up to 399 ms after it
  // the click is ignored, from 400 ms on it opens the panel. A visible panel is hidden even when
  // the recorded time is just 10 ms ago.
  for (const Case& c : {Case{false, false, std::nullopt, IconClick::ShowMain},
                        Case{true, true, std::nullopt, IconClick::HideMini},
                        Case{true, true, t - 10ms, IconClick::HideMini},
                        Case{true, false, t - 399ms, IconClick::Ignore},
                        Case{true, false, t - 400ms, IconClick::OpenMini},
                        Case{true, false, std::nullopt, IconClick::OpenMini}})
    EXPECT_EQ(icon_click(c.exists, c.visible, c.hidden_at, t), c.expected);
}

TEST(Settling, APanelThatJustOpenedTakesFocusBackAndALaterBlurHidesIt) {
  const auto t = Clock::time_point{} + 10s;
  struct Case {
    std::string name;
    std::optional<Clock::time_point> shown_at;
    PanelNow panel;
    Settle expected;
  };
  // Going by the cases below, the flags are, in order: the panel exists, it is visible, it has
  // focus, and another of the program's own windows has focus.
  const PanelNow blurred{true, true, false, false};
  const PanelNow own_focused{true, true, false, true};
  // How long ago the panel was shown decides. A blur up to 299 ms after opening takes focus back;
  // at 1 s it does so only if focus went to one of our own windows, and at 1.5 s not even then. No
  // recorded time counts as long ago, so the panel hides. A panel that is focused, hidden or gone
  // is left alone whatever the time, as the 100 ms rows show.
  for (const Case& c : {
           Case{"blur at 100 ms refocuses", t - 100ms, blurred, Settle::Refocus},
           Case{"blur at 299 ms refocuses", t - 299ms, blurred, Settle::Refocus},
           Case{"blur at 2 s hides", t - 2s, blurred, Settle::Hide},
           Case{"at 1 s to another app hides", t - 1s, blurred, Settle::Hide},
           Case{"at 1 s to our own window refocuses", t - 1s, own_focused, Settle::Refocus},
           Case{"at 1.5 s to our own window hides", t - 1500ms, own_focused, Settle::Hide},
           Case{"never shown hides", std::nullopt, blurred, Settle::Hide},
           Case{"focused again does nothing", t - 2s, {true, true, true, false}, Settle::Nothing},
           Case{"hidden already does nothing", t - 100ms, {true, false, false, false}, Settle::Nothing},
           Case{"gone does nothing", t - 100ms, {false, false, false, false}, Settle::Nothing},
       })
    EXPECT_EQ(settle_panel(c.panel, blur_flags(c.shown_at, t)), c.expected) << c.name;
}

// When the first argument is false nothing happens, whatever the visibility says. Otherwise an
// unknown visibility counts as hidden, so the toggle shows the panel rather than doing nothing.
TEST(QuickToggleRule, HidesAVisiblePanelAndShowsAHiddenOrUnknownOne) {
  EXPECT_EQ(quick_toggle(false, std::nullopt), QuickToggle::Nothing);
  EXPECT_EQ(quick_toggle(false, true), QuickToggle::Nothing);
  EXPECT_EQ(quick_toggle(true, true), QuickToggle::Hide);
  EXPECT_EQ(quick_toggle(true, false), QuickToggle::Show);
  EXPECT_EQ(quick_toggle(true, std::nullopt), QuickToggle::Show);
}

// A process id of 0 or below names no single process, so it is refused like our own id, which is
// 100 here.
TEST(OtherApp, OurOwnPidAndPidsAtOrBelowZeroAreSkipped) {
  EXPECT_TRUE(is_other_app(4242, 100));
  EXPECT_FALSE(is_other_app(100, 100));
  EXPECT_FALSE(is_other_app(0, 100));
  EXPECT_FALSE(is_other_app(-1, 100));
}

}  // namespace
}  // namespace vantle::app::panels

// The panel commands through the dispatcher before any window exists: each answers null.
namespace vantle::app {
namespace {

TEST(PanelCommands, AnswerNullWithoutWindows) {
  framework::AsyncRuntime runtime;
  Dispatcher dispatcher(runtime);
  register_panel_commands(dispatcher);
  for (const char* name : {"toggle_quick", "close_quick", "close_mini", "mini_to_quick", "toggle_mini"}) {
    // Each command gets its own promise, since one can be set only once. The wait below blocks
    // until the reply comes, so a command that never answered would hang the test at its name.
    std::promise<framework::Reply> answered;
    framework::Request request;
    request.command = name;
    request.respond = [&](framework::Reply reply) { answered.set_value(std::move(reply)); };
    ASSERT_TRUE(dispatcher.handle(request)) << name;
    const auto reply = answered.get_future().get();
    EXPECT_TRUE(reply.ok) << name;
    EXPECT_TRUE(reply.value.is_null()) << name;
  }
}

}  // namespace
}  // namespace vantle::app
