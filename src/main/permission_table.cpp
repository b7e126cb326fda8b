// Which window may call which command: the framework's plug-in commands, the URLs the opener accepts
// from each window, the app's own commands, and the events each window's page sends the others, least
// first.
#include "main/config.h"

namespace vantle::app {

const framework::PermissionTable& permission_table() {
  static const framework::PermissionTable table{
      // Every window.
      {{"main", "quick", "mini", "team-*"},
       {"event|emit", "event|listen", "event|unlisten", "webview|set_zoom", "opener|open_url"},
       {"mailto:*", "tel:*", "http://*", "https://*"}},
      // The main window and team windows.
      {{"main", "team-*"},
       {"app|bundle_type", "app|identifier", "app|name", "app|register_listener", "app|remove_listener",
        "app|supports_multiple_windows", "app|framework_version", "app|version",
        "event|emit_to",
        "image|from_bytes", "image|from_path", "image|new", "image|rgba", "image|size",
        "menu|*",
        "path|basename", "path|dirname", "path|extname", "path|is_absolute", "path|join", "path|normalize",
        "path|resolve", "path|resolve_directory",
        "resources|close",
        "tray|get_by_id", "tray|new", "tray|remove_by_id", "tray|set_icon", "tray|set_icon_as_template",
        "tray|set_icon_with_as_template", "tray|set_menu", "tray|set_show_menu_on_left_click",
        "tray|set_temp_dir_path", "tray|set_title", "tray|set_tooltip", "tray|set_visible",
        "webview|get_all_webviews", "webview|internal_toggle_devtools", "webview|webview_position",
        "webview|webview_size",
        "window|activity_name", "window|available_monitors", "window|current_monitor", "window|cursor_position",
        "window|get_all_windows", "window|inner_position", "window|inner_size", "window|toggle_maximize",
        "window|is_always_on_top", "window|is_closable", "window|is_decorated", "window|is_enabled",
        "window|is_focused", "window|is_fullscreen", "window|is_maximizable", "window|is_maximized",
        "window|is_minimizable", "window|is_minimized", "window|is_resizable", "window|is_visible",
        "window|monitor_from_point", "window|outer_position", "window|outer_size", "window|primary_monitor",
        "window|scale_factor", "window|scene_identifier", "window|start_dragging", "window|theme",
        "window|title"},
       {}},
      // The main window only: also the program's own links and the providers' desktop apps.
      {{"main"},
       {"global_shortcut|is_registered", "global_shortcut|register", "global_shortcut|unregister",
        "notification|*",
        "opener|reveal_item_in_dir",
        "process|restart",
        "updater|check", "updater|download", "updater|download_and_install", "updater|install",
        "window|set_cursor_icon", "window|set_focus", "window|set_position", "window|show"},
       {"x-apple-reminderkit://*", "x-apple.systempreferences:*", "missive://*", "clickup://*"}},
      // The panels and team windows size themselves.
      {{"quick", "mini", "team-*"}, {"window|set_size"}, {}},

      // The app's own commands, each only in the windows whose screens use it. A command that acts
      // on something (the credential store's) is granted per thing: "<command>:<kind>".
      // The panels' "Open Vantle" brings the main window forward.
      {{"quick", "mini"}, {"show_main_window"}, {}},
      // Every window that talks to the hub reads the sign-in token; the mini timer shows what the
      // main window sends it and never asks the hub anything.
      {{"main", "quick", "team-*"}, {"secret_read:hub_token"}, {}},
      // The main window: the background work (menu-bar title, sleep lock, chimes, idle time), the
      // panels and team windows it opens and closes, the BUSY Bar, Reminders and Calendar, the Notes
      // import, signing in and out, the bar's token and updates.
      {{"main"},
       {"set_timing", "set_tray_state", "play_chime", "relaunch_fresh", "toggle_quick", "toggle_mini",
        "close_quick", "close_mini", "system_idle_seconds", "open_team_window",
        "busy_bar_claim", "busy_bar_release", "busy_bar_keep", "busy_bar_listen", "busy_bar_handled",
        "busy_bar_request", "busy_bar_address",
        "apple_status", "apple_request_access", "apple_reminder_lists", "apple_reminders", "apple_reminder_save",
        "apple_calendars", "apple_events", "apple_event_create", "apple_event_update", "apple_event_delete",
        "apple_local_network_probe", "apple_notes", "apple_note",
        "secret_read:busy_bar_token", "secret_write:hub_token", "secret_write:busy_bar_token",
        "secret_delete:hub_token", "secret_delete:busy_bar_token"},
       {}},
      // The quick entry panel closes itself, and the timer it runs logs a stopped session in the calendar.
      {{"quick"}, {"close_quick", "apple_event_create"}, {}},
      // The mini timer closes itself, or hands over to the quick entry panel.
      {{"mini"}, {"close_mini", "mini_to_quick"}, {}},
      // A team window keeps itself above other windows.
      {{"team-*"}, {"team_window_on_top"}, {}},

      // The events a page sends the other pages. The host's own (the menu-bar item's "tray-action",
      // the bar's "busy-bar-input", "global-shortcut", "updater-progress", "quick-shown" and
      // "mini-shown", the window events under "vantle://") are acted on for the user, so only the
      // main window's page, the user's own, may send them too. The quick entry panel tells the main
      // window it started or logged something; the mini timer asks for the main window's state and
      // hands it the user's button presses. A team window, which shows teammates' writing, sends none.
      {{"main"}, {}, {}, {"*"}},
      {{"quick"}, {}, {}, {"quick-acted"}},
      {{"mini"}, {}, {}, {"mini-action", "mini-hello"}},
  };
  return table;
}

}  // namespace vantle::app
