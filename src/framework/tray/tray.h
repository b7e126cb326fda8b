#pragma once
// The menu-bar item: a StatusNotifierItem of our own on the session bus, with its menu exported as
// com.canonical.dbusmenu, both over GDBus.
//
// A tray host (the panel) calls Activate(x, y) for a left click, which reaches `on_activate` and opens
// nothing; a right click shows the exported menu, and choosing an entry reaches `on_menu` with the
// entry's id. The title (`set_title`) is the label shown beside the icon.
//
// Use it on the main thread only: create it there, call its setters there, and its callbacks run
// there (from the main loop). Usage:
//
//   const auto png = tray::builtin_icon_png();
//   auto created = tray::Tray::create({.id = "vantle", .icon_png = {png.begin(), png.end()},
//                                      .icon_is_template = true, .tooltip = "Vantle",
//                                      .items = {tray::MenuItem::item("show", "Show Vantle"),
//                                                tray::MenuItem::make_separator(), ...},
//                                      .on_activate = [](int x, int y) { ... },
//                                      .on_menu = [](const std::string& id) { ... }});
//   if (!created.tray) fail(created.error);
//
// Link `vantle_tray`.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/tray/menu_model.h"

namespace vantle::framework::tray {

struct TrayOptions {
  std::string id;                       // the item's id, e.g. "vantle"
  std::vector<std::uint8_t> icon_png;   // a PNG image; empty for no icon
  // A template image is a black shape on transparency; it is tinted to `template_tint` (0xRRGGBB)
  // so it shows on the dark and light panels of Linux desktops.
  bool icon_is_template = false;
  std::uint32_t template_tint = 0xE6E6E6;
  std::string tooltip;
  std::vector<MenuItem> items;          // in display order
  std::function<void(int x, int y)> on_activate;        // left click on the icon
  std::function<void(const std::string& id)> on_menu;   // a menu entry was chosen
  // Optional: a host that cannot show the exported menu asks the item to show it at (x, y).
  std::function<void(int x, int y)> on_context_menu;
};

class Tray {
 public:
  struct Created {
    std::unique_ptr<Tray> tray;  // null on failure
    std::string error;           // why it could not be created
  };

  // Exports the item and its menu on the session bus and registers with the StatusNotifierWatcher
  // when one runs (and again whenever a watcher appears later). Fails without a session bus, or
  // when the icon is not a readable image.
  static Created create(TrayOptions options);

  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  Tray(Tray&&) = delete;
  Tray& operator=(Tray&&) = delete;

  // The label beside the icon; empty clears it.
  void set_title(std::string_view title);
  void set_tooltip(std::string_view tooltip);
  // Menu entries by id; false when no entry has that id.
  [[nodiscard]] bool set_item_text(std::string_view id, std::string_view text);
  [[nodiscard]] bool set_item_enabled(std::string_view id, bool enabled);

  // The bus name the item is exported under (as given to the watcher) and its object paths.
  const std::string& bus_name() const;
  static constexpr const char* kItemPath = "/StatusNotifierItem";
  static constexpr const char* kMenuPath = "/MenuBar";
  // True while a StatusNotifierWatcher has accepted the registration.
  bool registered() const;

  struct Impl;

 private:
  explicit Tray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The built-in menu-bar icon: a 64x64 PNG template image (a stopwatch), made at build time.
std::span<const std::uint8_t> builtin_icon_png();

}  // namespace vantle::framework::tray
