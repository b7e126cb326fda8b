#pragma once
// The host side of the timer sync: `set_tray_state` writes the menu-bar item's title and its toggle
// and stop entries, `set_timing` switches the "timing" activity that keeps the system awake.
//
// A running timer's title turns every second. Rather than a message from the page each second, the
// page hands over the states of the coming minute with the current one (`next`: each with the ms
// after this message it is due at, worked out by the page's own rules), and the host shows each at
// its time; any later `set_tray_state` replaces what is left of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/app.h"
#include "main/dispatcher.h"

namespace vantle::app {

// What the page sends with `set_tray_state`.
struct TrayPayload {
  std::string title;  // empty clears the title
  std::string toggle_label;
  bool toggle_enabled = false;
  bool stop_enabled = false;
};

// One later state: due `after_ms` after the message that brought it.
struct TrayStep {
  std::int64_t after_ms = 0;
  TrayPayload payload;
};

// At most this many later states, due at most this far ahead, in one message.
inline constexpr std::size_t kMaxTraySteps = 1000;
inline constexpr std::int64_t kMaxTrayAheadMs = 60LL * 60 * 1000;

// Reads `next` (absent or null: none). Each entry is an object {after, title, toggleLabel,
// toggleEnabled, stopEnabled}; `after` a whole number of ms from 0 to kMaxTrayAheadMs, no smaller
// than the entry's before it. Answers the steps, or the reason the list is refused.
std::variant<std::vector<TrayStep>, std::string> read_tray_steps(const nlohmann::json& next);

// Of `steps` (in order), how many are due `elapsed_ms` after their message.
std::size_t tray_steps_due(const std::vector<TrayStep>& steps, std::int64_t elapsed_ms);

// Writes the payload in order (title, toggle text, toggle enabled, stop enabled), stopping at the
// first step that fails; answers that step's text, or nullopt when every step was done.
std::optional<std::string> apply_tray_state(const TrayState& state, const TrayPayload& payload);

// Drops what is left of the states handed over before and shows `steps` at their times, counted from
// now (none: nothing more). Main thread only.
void start_tray_plan(const TrayState& state, std::vector<TrayStep> steps);

// The text of a step that found no menu entry with the id.
std::string missing_entry_text(std::string_view id);

// Binds `set_tray_state` (to the running app's TrayState) and `set_timing`, and installs the BUSY
// Bar listener's "listening" switch.
void register_timer_sync_commands(Dispatcher& dispatcher);

}  // namespace vantle::app
