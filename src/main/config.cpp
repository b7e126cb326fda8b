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
