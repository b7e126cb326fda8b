#include "main/config.h"

#include "main/build_settings.h"

#include <string>

namespace vantle::app {

using framework::WindowConfig;

namespace {

WindowConfig panel(std::string label, std::string page, std::string title, int width, int height) {
  WindowConfig w;
  w.label = std::move(label);
  w.page = std::move(page);
  w.title = std::move(title);
  w.width = width;
  w.height = height;
  w.visible = false;
  w.decorations = false;
  w.transparent = true;
  // Worn only where the panel cannot be see-through (no compositor): until its page has painted.
  w.background_color = "#0e0e12";
  w.always_on_top = true;
  w.visible_on_all_workspaces = true;
  w.skip_taskbar = true;
  w.accept_first_mouse = true;
  w.resizable = false;
  w.minimizable = false;
  return w;
}

}  // namespace

std::vector<WindowConfig> window_configs() {
  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Vantle";
  main.width = 1180;
  main.height = 760;
  main.min_size = {{380, 560}};
  main.visible = true;
  main.centered = true;
  main.background_color = "#0e0e12";
  return {
      main,
      // The panels load a page of their own that carries only what they show.
      panel("quick", "panel.html#quick", "Vantle quick entry", 640, 476),
      panel("mini", "panel.html#mini", "Vantle mini timer", 324, 520),
  };
}

WindowConfig team_window_config(std::uint64_t workspace_id, std::string_view title) {
  WindowConfig w;
  w.label = "team-" + std::to_string(workspace_id);
  w.page = "index.html#team=" + std::to_string(workspace_id);
  w.title = std::string(title);
  w.width = 340;
  w.height = 560;
  w.min_size = {{260, 240}};
  w.background_color = "#0e0e12";
  return w;
}

std::vector<framework::CspDirective> content_security_policy() {
  // The IPC endpoint's local origin: pages talk to the host through the script-message channel, and
  // these sources keep the policy open to the scheme form of that endpoint as well.
  return {
      {"connect-src", {"'self'", "ipc:", "http://ipc.localhost", "http:", "https:", "ws:", "wss:"}},
      {"default-src", {"'self'", "ipc:", "http://ipc.localhost"}},
      {"font-src", {"'self'", "data:"}},
      {"img-src", {"'self'", "data:", "blob:", "http:", "https:"}},
      {"media-src", {"'self'", "data:", "blob:"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
  };
}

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
  };
  return table;
}

framework::AppConfig build_config() {
  framework::AppConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(built_version());
  config.identifier = std::string(kIdentifier);
  config.windows = window_configs();
  config.csp = content_security_policy();
  config.permissions = permission_table();
  config.assets = embedded_assets();
  return config;
}

}  // namespace vantle::app
