/*
 * Decides where the panels open and how they react to clicks and lost focus, from values passed in
 * alone. Positions are worked out in logical points, so device-pixel rectangles are divided by a
 * monitor's scale first. Times also come in as arguments, which makes each answer depend on its
 * inputs only.
 */
#include "main/panel_rules.h"

#include <algorithm>
#include <cmath>

namespace vantle::app::panels {

double logical_width(std::optional<double> outer_width, std::optional<double> scale, double fallback) {
  // Written as !(x > 0) so that NaN is refused along with 0 and negatives.
  if (!outer_width || !scale || !(*scale > 0) || !(*outer_width > 0) || !std::isfinite(*outer_width)) return fallback;
  return *outer_width / *scale;
}

Point quick_panel_origin(const Rect& display, double panel_width) {
  return {display.x + (display.width - panel_width) / 2, display.y + kQuickTopShare * display.height};
}

namespace {

// The scale of the monitor that is the display, when one matches.
std::optional<double> display_scale(const Rect& display, const std::vector<Monitor>& monitors) {
  // Device x 3840 at scale 2 is 1920 in points, and matches a display whose x is 1918 to 1922.
  for (const Monitor& m : monitors) {
    if (!(m.scale > 0)) continue;
    if (std::abs(m.device.x / m.scale - display.x) <= kMonitorMatch &&
        std::abs(m.device.y / m.scale - display.y) <= kMonitorMatch &&
        std::abs(m.device.width / m.scale - display.width) <= kMonitorMatch)
      return m.scale;
  }
  return std::nullopt;
}

}  // namespace

Point mini_timer_origin(const PointerDisplay& where, const std::optional<Rect>& icon,
                        const std::vector<Monitor>& monitors, double panel_width) {
  const Rect& d = where.display;
  double anchor = where.pointer.x;
  double top = d.y + kMiniTopFallback;
  // Without a matching monitor the icon cannot be converted to points, so the pointer and the
  // fallback top are used.
  const auto scale = icon ? display_scale(d, monitors) : std::nullopt;
  if (icon && scale) {
    const double left = icon->x / *scale;
    const double centre = left + (icon->width / *scale) / 2;
    const double bottom = icon->y / *scale + icon->height / *scale;
    if (d.x <= centre && centre <= d.x + d.width && std::abs(centre - where.pointer.x) < kIconNearPointer)
      anchor = centre;
    // On a display at y 0 with scale 2, an icon bottom of 60 pixels gives top 30; one of 2000
    // gives 1000, out of range, so top stays 28.
    if (bottom >= d.y + kIconBottomMin && bottom <= d.y + kIconBottomMax) top = bottom;
  }
  // On a display from 0 to 1920 with a 324 wide panel, the left edge stays within 0 to 1596: a
  // pointer at 1900 asks for 1738 and gets 1596.
  const double lowest = d.x;
  const double highest = d.x + d.width - panel_width;
  double left = anchor - panel_width / 2;
  // A display narrower than the panel keeps its left edge.
  left = std::max(lowest, std::min(left, highest));
  return {left, top};
}

std::optional<Rect> icon_rect_from_activate(int x, int y) {
  if (x == 0 && y == 0) return std::nullopt;
  return Rect{static_cast<double>(x), static_cast<double>(y), 0, 0};
}

IconClick icon_click(bool mini_exists, bool mini_visible, std::optional<Clock::time_point> hidden_at,
                     Clock::time_point now) {
  if (!mini_exists) return IconClick::ShowMain;
  if (mini_visible) return IconClick::HideMini;
  if (hidden_at && now - *hidden_at < kReopenGuard) return IconClick::Ignore;
  return IconClick::OpenMini;
}

QuickToggle quick_toggle(bool exists, std::optional<bool> visible) {
  if (!exists) return QuickToggle::Nothing;
  return visible.value_or(false) ? QuickToggle::Hide : QuickToggle::Show;
}

BlurFlags blur_flags(std::optional<Clock::time_point> shown_at, Clock::time_point now) {
  if (!shown_at) return {};
  const auto since = now - *shown_at;
  // Under 300 ms implies under 1500 ms: 200 ms sets both flags, 1000 ms only the first.
  return {since < kRecentlyShown, since < kJustShown};
}

Settle settle_panel(const PanelNow& panel, BlurFlags flags) {
  if (!panel.exists || !panel.visible || panel.focused) return Settle::Nothing;
  // Shown 1000 ms before the blur, a panel takes focus back only from another window of this
  // program; otherwise it hides.
  if (flags.shown_under_300 || (flags.shown_under_1500 && panel.other_own_window_focused)) return Settle::Refocus;
  return Settle::Hide;
}

bool is_other_app(long pid, long own_pid) { return pid > 0 && pid != own_pid; }

}  // namespace vantle::app::panels
