#pragma once
// What the app hands the framework at start-up: its identity, its windows, the page's content
// security policy, the permission table and the embedded page. Read once when the app is built.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets.h"
#include "framework/permissions.h"

namespace vantle::framework {

struct WindowConfig {
  std::string label;   // "main", "quick", "team-12": the window's name for commands, events, permissions
  std::string page;    // page path with fragment, relative to the app's origin: "index.html#quick"
  std::string title;
  int width = 800;     // logical pixels
  int height = 600;
  std::optional<std::pair<int, int>> min_size;
  bool visible = true;
  bool centered = false;
  bool resizable = true;
  bool minimizable = true;
  bool decorations = true;
  bool transparent = false;              // an RGBA visual and a clear page background where X11 allows
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;       // a click on the unfocused window acts at once (X11 does this anyway)
  std::string background_color;          // "#0e0e12"; empty leaves the default
};

// One directive of the content security policy and its sources, in the order they are written.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// "name src src; name src" — the header value of the policy.
std::string render_csp(const std::vector<CspDirective>& policy);

struct AppConfig {
  std::string product_name;   // "Vantle"
  std::string version;        // "0.18.3"
  std::string identifier;     // "com.vantle.desktop"
  std::string scheme = "vantle";  // the private scheme the page is served from: vantle://app/…
  std::string host = "app";
  std::vector<WindowConfig> windows;
  std::vector<CspDirective> csp;
  PermissionTable permissions;
  std::span<const Asset> assets;  // sorted by path
};

// "vantle://app/index.html#quick" for a window's page.
std::string page_url(const AppConfig& config, const std::string& page);

}  // namespace vantle::framework
