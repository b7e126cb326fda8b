#pragma once
// The menu of the menu-bar item as the com.canonical.dbusmenu protocol sees it: items numbered from 1
// in order under the root 0, their properties, and the layout a tray host asks for. Pure logic on
// GVariant values (no bus, no GTK), so tests can check the exported shape directly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace vantle::framework::tray {

// One entry of the menu, in display order.
struct MenuItem {
  std::string id;           // the app's id, passed to on_menu; empty for a separator
  std::string text;
  bool enabled = true;
  std::string accelerator;  // e.g. "CmdOrCtrl+Q"; empty for none
  bool separator = false;

  static MenuItem item(std::string id, std::string text, bool enabled = true, std::string accelerator = {}) {
    return MenuItem{std::move(id), std::move(text), enabled, std::move(accelerator), false};
  }
  static MenuItem make_separator() { return MenuItem{{}, {}, true, {}, true}; }
};

// "CmdOrCtrl+Q" as a dbusmenu shortcut: modifiers "Control", "Alt", "Shift", "Super", then the key
// ("q"). Empty when the text names no key or an unknown modifier.
std::vector<std::string> accelerator_to_shortcut(std::string_view accelerator);

// A menu text as a dbusmenu label: underscores mark mnemonics there, so literal ones are doubled.
std::string escape_label(std::string_view text);

class MenuModel {
 public:
  static constexpr std::int32_t kRoot = 0;

  explicit MenuModel(std::vector<MenuItem> items);

  std::uint32_t revision() const { return revision_; }
  std::size_t size() const { return items_.size(); }

  // The dbusmenu id of the item with the app's id `id` (never a separator), if any.
  std::optional<std::int32_t> find(std::string_view id) const;
  // The item under a dbusmenu id (1-based); nullptr for the root or an unknown id.
  const MenuItem* at(std::int32_t dbus_id) const;
  bool exists(std::int32_t dbus_id) const { return dbus_id == kRoot || at(dbus_id) != nullptr; }

  // Changes; each returns false for an unknown id and otherwise whether anything changed.
  bool set_text(std::int32_t dbus_id, std::string text);
  bool set_enabled(std::int32_t dbus_id, bool enabled);

  // a{sv} of one item (the root included), limited to `names` when it is not empty.
  GVariant* properties(std::int32_t dbus_id, const std::vector<std::string>& names) const;
  // (ia{sv}av) of `parent` down to `depth` levels of children (-1: all). Floating reference.
  GVariant* layout(std::int32_t parent, std::int32_t depth, const std::vector<std::string>& names) const;

 private:
  std::vector<MenuItem> items_;
  std::uint32_t revision_ = 1;
};

}  // namespace vantle::framework::tray
