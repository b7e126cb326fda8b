#pragma once
// The quick entry panel (`quick`) and the mini timer (`mini`): showing them where the user is,
// hiding them, bringing back the application that was in front on the user's own close, and
// settling a panel that lost focus. Every operation here runs on the main thread; the refocus and
// settle threads reach windows only through run_on_main_and_wait.

#include <optional>

#include "framework/app.h"
#include "main/app.h"
#include "main/dispatcher.h"
#include "main/panel_rules.h"

namespace vantle::app {

// Shows the quick panel near the top of the pointer's display and emits "quick-shown".
void show_quick_panel(framework::App& app);
// Hides a visible quick panel; `restore` brings back the application that was in front before it.
void hide_quick_panel(framework::App& app, bool restore);
// Hides a visible mini timer, noting when; `restore` as above.
void hide_mini_window(framework::App& app, bool restore);

// A left click on the menu-bar icon, with the point the tray host gave (0, 0 for none).
void tray_icon_handler(framework::App& app, int x, int y);

// Panels' part of the window events: a loss of focus of `quick` or `mini` is settled 70 ms later.
void panel_window_event(framework::App& app, framework::Window& window, const framework::WindowEvent& event);

// Settles a panel that lost focus (on a thread of its own; the window calls go to the main thread).
void settle_panel_after_blur(std::string label, panels::BlurFlags flags);
// Gives a just-shown panel the focus back while it lacks it (three tries, on a thread of its own).
void refocus_window(std::string label);

// The application in front, when it is another one than this program.
std::optional<PreviousApp> frontmost_other_app();
// Brings an application back to the front.
void activate_app(const PreviousApp& app);
// The window's width in logical points, or `fallback`.
double window_logical_width(framework::Window& window, double fallback);
// The pointer and the display holding it, in logical points; nullopt without a display.
std::optional<panels::PointerDisplay> pointer_display_bounds();

// Shows, raises and focuses a window with the X server's own time, so that the window manager's
// focus-stealing prevention lets it take the focus.
void present_window(framework::Window& window);

// Binds `toggle_quick`, `close_quick`, `close_mini`, `mini_to_quick` and `toggle_mini`.
void register_panel_commands(Dispatcher& dispatcher);

}  // namespace vantle::app
