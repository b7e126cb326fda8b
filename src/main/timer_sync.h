#pragma once
// The host side of the timer sync: `set_tray_state` writes the menu-bar item's title and its toggle
// and stop entries, `set_timing` switches the "timing" activity that keeps the system awake.

#include <optional>
#include <string>
#include <string_view>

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

// Writes the payload in order (title, toggle text, toggle enabled, stop enabled), stopping at the
// first step that fails; answers that step's text, or nullopt when every step was done.
std::optional<std::string> apply_tray_state(const TrayState& state, const TrayPayload& payload);

// The text of a step that found no menu entry with the id.
std::string missing_entry_text(std::string_view id);

// Binds `set_tray_state` (to the running app's TrayState) and `set_timing`, and installs the BUSY
// Bar listener's "listening" switch.
void register_timer_sync_commands(Dispatcher& dispatcher);

}  // namespace vantle::app
