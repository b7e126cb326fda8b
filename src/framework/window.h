#pragma once
// One window of the app: a GTK top-level holding one WebKit web view on the app's page.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app_config.h"
#include "framework/gobj.h"

namespace vantle::framework {

class Window {
 public:
  // Built by App::create_window; the window is realised but shown only when config.visible.
  Window(WindowConfig config, GtkWidget* gtk_window, WebKitWebView* view);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window(Window&&) = delete;
  Window& operator=(Window&&) = delete;

  const std::string& label() const { return config_.label; }
  const WindowConfig& config() const { return config_; }
  GtkWindow* gtk() const { return GTK_WINDOW(window_); }
  WebKitWebView* web_view() const { return view_; }

  void show();          // maps the window (and raises it)
  void hide();
  void focus();         // shows, raises and gives it the keyboard focus
  bool is_visible() const;

  // Runs a script in the page; fire and forget.
  void eval(const std::string& script);

  // Event names the page listens to (through the event plug-in), and their listener ids.
  std::uint64_t add_listener(const std::string& event);
  void remove_listener(const std::string& event, std::uint64_t id);
  bool listens(const std::string& event) const { return listeners_.count(event) != 0; }
  void forget_listeners() { listeners_.clear(); }

 private:
  WindowConfig config_;
  GtkWidget* window_;      // owned: destroyed with this object
  WebKitWebView* view_;    // owned by window_
  std::map<std::string, std::set<std::uint64_t>> listeners_;
  std::uint64_t next_listener_ = 1;
};

}  // namespace vantle::framework
