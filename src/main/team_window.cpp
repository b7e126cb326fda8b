/*
 * Opens or brings back a team space's window and lets such a window set its own keep-above state.
 * The label built from the workspace id ties the two together: opening looks a window up by it,
 * and the second command finds its window by the caller's label.
 */
#include "main/team_window.h"

#include <gtk/gtk.h>

#include <exception>
#include <string>

#include "main/app.h"
#include "main/config.h"

namespace vantle::app {

void register_team_window_commands(Dispatcher& dispatcher) {
  dispatcher.bind_sync("open_team_window", [](const Args& args, const Caller&) {
    framework::App* app = running_app();
    if (app == nullptr) return framework::Reply::failure("The app is not running.");
    const framework::WindowConfig config = team_window_config(args.u64("workspaceId"), args.str("title"));
    // A second request for the same label makes no new window, and the title it brings is not
    // applied to the existing one.
    if (framework::Window* existing = app->window(config.label)) {
      // A window closed by the user is only hidden: show and focus it again.
      existing->show();
      existing->focus();
      return framework::Reply::success(nullptr);
    }
    // Turns an exception from creating, showing or focusing into a failure reply.
    try {
      framework::Window& made = app->create_window(config);
      made.show();
      made.focus();
    } catch (const std::exception& error) {
      return framework::Reply::failure(error.what());
    }
    return framework::Reply::success(nullptr);
  });

  dispatcher.bind_sync("team_window_on_top", [](const Args& args, const Caller& caller) {
    framework::App* app = running_app();
    // The null test comes first because the lookup goes through `app`.
    framework::Window* window = app != nullptr && !caller.window.empty() ? app->window(caller.window) : nullptr;
    if (window == nullptr) return framework::Reply::failure("team_window_on_top needs a calling window.");
    // Window managers on X11 honour keep-above through _NET_WM_STATE_ABOVE.
    gtk_window_set_keep_above(window->gtk(), args.boolean("onTop") ? TRUE : FALSE);
    return framework::Reply::success(nullptr);
  });
}

}  // namespace vantle::app
