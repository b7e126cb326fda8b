#pragma once
// Where the quick entry panel and the mini timer open, and what happens after one loses focus.
// Pure rules: no GTK, no clock; the panels' host side (panels.cpp) feeds them what it reads.

#include <chrono>
#include <optional>
#include <vector>

namespace vantle::app::panels {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Widths used when a window's own width is unknown or 0.
inline constexpr double kQuickDefaultWidth = 640;
inline constexpr double kMiniDefaultWidth = 324;
// The quick panel's top, as a share of the display's height.
inline constexpr double kQuickTopShare = 0.2;
// The mini timer follows the icon's centre only within this many points of the pointer.
inline constexpr double kIconNearPointer = 200;
// The icon's bottom is used when it lies this far below the display's top (both included) …
inline constexpr double kIconBottomMin = 20;
inline constexpr double kIconBottomMax = 60;
// … else the mini timer's top is the display's top plus this.
inline constexpr double kMiniTopFallback = 28;
// A monitor matches the display when its position and width agree within this many points.
inline constexpr double kMonitorMatch = 2;
// A click on the icon this soon after the mini timer was hidden is the click that hid it.
inline constexpr milliseconds kReopenGuard{400};
// A panel that lost focus is settled this much later.
inline constexpr milliseconds kSettleDelay{70};
// Shown this recently, a panel takes focus back: always, or while another of our windows has it.
inline constexpr milliseconds kJustShown{300};
inline constexpr milliseconds kRecentlyShown{1500};
// After a panel is shown its focus is checked after each of these waits, one after another.
inline constexpr milliseconds kRefocusWaits[] = {milliseconds{80}, milliseconds{220}, milliseconds{400}};

struct Point {
  double x = 0;
  double y = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A monitor as the window system lists it: position and size in device pixels, and its scale.
struct Monitor {
  Rect device;
  double scale = 1;
};

// The pointer and the display under it, in logical points.
struct PointerDisplay {
  Point pointer;
  Rect display;
};

// The width to place a window by: its logical width, or `fallback` when that is unknown or 0.
double logical_width(std::optional<double> outer_width, std::optional<double> scale, double fallback);

// The quick panel's top-left corner: centred on the display, its top at 20 % of the display's height.
Point quick_panel_origin(const Rect& display, double panel_width);

// The mini timer's top-left corner for a click on the menu-bar icon. `icon` is the icon's rectangle
// in device pixels (none when the click did not say where); `monitors` is empty when they could not
// be listed.
Point mini_timer_origin(const PointerDisplay& where, const std::optional<Rect>& icon,
                        const std::vector<Monitor>& monitors, double panel_width);

// The icon's rectangle a click reports: a tray host's Activate(x, y) gives a point (0, 0 for none),
// taken as a rectangle of no size there.
std::optional<Rect> icon_rect_from_activate(int x, int y);

// What a click on the menu-bar icon does.
enum class IconClick { ShowMain, HideMini, Ignore, OpenMini };
IconClick icon_click(bool mini_exists, bool mini_visible, std::optional<Clock::time_point> hidden_at,
                     Clock::time_point now);

// What the quick panel's toggle (the shortcut) does: no window, nothing; visible, hide it (bringing
// the previous application back); hidden or of unknown visibility, show it.
enum class QuickToggle { Nothing, Hide, Show };
QuickToggle quick_toggle(bool exists, std::optional<bool> visible);

// The two flags a loss of focus is settled with, read from when the panel was shown.
struct BlurFlags {
  bool shown_under_1500 = false;
  bool shown_under_300 = false;
};
BlurFlags blur_flags(std::optional<Clock::time_point> shown_at, Clock::time_point now);

// What settling a panel 70 ms after it lost focus does.
enum class Settle { Nothing, Refocus, Hide };
struct PanelNow {
  bool exists = false;
  bool visible = false;
  bool focused = false;
  bool other_own_window_focused = false;
};
Settle settle_panel(const PanelNow& panel, BlurFlags flags);

// Whether a process found in front is one to bring back later: above 0 and not this program.
bool is_other_app(long pid, long own_pid);

}  // namespace vantle::app::panels
