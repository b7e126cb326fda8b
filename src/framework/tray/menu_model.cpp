/*
 * Holds a tray menu as a flat list and describes it as the GVariants of the D-Bus menu protocol.
 * An item's id is its position plus one, and lookups, changes and the layout all count on that.
 * The layout asks for the properties of the root and then of each item, and the properties draw on
 * the helpers for labels and shortcuts. Changes are made in place and answer whether anything
 * changed.
 */
#include "framework/tray/menu_model.h"

#include <algorithm>
#include <cctype>

namespace vantle::framework::tray {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char may hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An empty list of names asks for every property.
bool wanted(const std::vector<std::string>& names, std::string_view name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// Takes over a floating value in either case. The builder sinks it when the name is wanted;
// otherwise it is sunk and released here, or it would leak.
void add(GVariantBuilder* b, const std::vector<std::string>& names, const char* name, GVariant* value) {
  if (wanted(names, name))
    g_variant_builder_add(b, "{sv}", name, value);
  else
    g_variant_unref(g_variant_ref_sink(value));
}

}  // namespace

// Splits at the plus signs, then takes the last part as the key and those before it as modifiers.
// CmdOrCtrl+Shift+K gives Control, Shift, k. An unknown modifier or a missing key gives an empty
// list, which means no shortcut.
std::vector<std::string> accelerator_to_shortcut(std::string_view accelerator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Start may equal the size, so that "Ctrl+" yields an empty last part and is refused below.
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    if (plus == std::string_view::npos) plus = accelerator.size();
    // "Ctrl++" names the plus key itself.
    if (plus == start && plus < accelerator.size()) {
      parts.emplace_back("+");
      // Steps over the plus key and the separator that would follow it.
      start = plus + 2;
      continue;
    }
    parts.emplace_back(accelerator.substr(start, plus - start));
    start = plus + 1;
  }
  if (parts.empty() || parts.back().empty()) return {};

  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string m = lower(parts[i]);
    std::string mod;
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control")
      mod = "Control";
    else if (m == "alt" || m == "option")
      mod = "Alt";
    else if (m == "shift")
      mod = "Shift";
    else if (m == "super" || m == "meta" || m == "cmd" || m == "command")
      mod = "Super";
    else
      return {};
    // Two spellings of one modifier, such as Ctrl+Control, are listed once.
    if (std::find(out.begin(), out.end(), mod) == out.end()) out.push_back(mod);
  }
  const std::string& key = parts.back();
  // A single letter is lowered, K to k; a longer name such as F12 keeps its case.
  out.push_back(key.size() == 1 ? lower(key) : key);
  return out;
}

// A lone underscore in a menu label marks the access key, so each one is doubled to show as
// itself: a_b becomes a__b.
std::string escape_label(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '_') out.push_back('_');
    out.push_back(c);
  }
  return out;
}

MenuModel::MenuModel(std::vector<MenuItem> items) : items_(std::move(items)) {}

std::optional<std::int32_t> MenuModel::find(std::string_view id) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].separator && items_[i].id == id) return static_cast<std::int32_t>(i + 1);
  return std::nullopt;
}

// Null for the root and for ids out of range. The pointer leads into the model's own list, so it
// must not outlive the model.
const MenuItem* MenuModel::at(std::int32_t dbus_id) const {
  if (dbus_id < 1 || static_cast<std::size_t>(dbus_id) > items_.size()) return nullptr;
  return &items_[static_cast<std::size_t>(dbus_id) - 1];
}

// False for an unknown id, a separator or the same text, so true means the item really changed.
bool MenuModel::set_text(std::int32_t dbus_id, std::string text) {
  if (dbus_id < 1 || static_cast<std::size_t>(dbus_id) > items_.size()) return false;
  MenuItem& item = items_[static_cast<std::size_t>(dbus_id) - 1];
  if (item.separator || item.text == text) return false;
  item.text = std::move(text);
  return true;
}

bool MenuModel::set_enabled(std::int32_t dbus_id, bool enabled) {
  if (dbus_id < 1 || static_cast<std::size_t>(dbus_id) > items_.size()) return false;
  MenuItem& item = items_[static_cast<std::size_t>(dbus_id) - 1];
  if (item.separator || item.enabled == enabled) return false;
  item.enabled = enabled;
  return true;
}

GVariant* MenuModel::properties(std::int32_t dbus_id, const std::vector<std::string>& names) const {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  if (dbus_id == kRoot) {
    add(&b, names, "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&b);
  }
  const MenuItem* item = at(dbus_id);
  // An unknown id gets an empty dictionary, not null.
  if (!item) return g_variant_builder_end(&b);
  if (item->separator) {
    add(&b, names, "type", g_variant_new_string("separator"));
    add(&b, names, "visible", g_variant_new_boolean(TRUE));
    return g_variant_builder_end(&b);
  }
  add(&b, names, "type", g_variant_new_string("standard"));
  add(&b, names, "label", g_variant_new_string(escape_label(item->text).c_str()));
  add(&b, names, "enabled", g_variant_new_boolean(item->enabled));
  add(&b, names, "visible", g_variant_new_boolean(TRUE));
  const std::vector<std::string> keys = accelerator_to_shortcut(item->accelerator);
  if (!keys.empty()) {
    GVariantBuilder combo;
    g_variant_builder_init(&combo, G_VARIANT_TYPE("as"));
    for (const std::string& k : keys) g_variant_builder_add(&combo, "s", k.c_str());
    // The protocol wants a list of key combinations, each a list of strings, so the one
    // combination is wrapped once more.
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&shortcut, g_variant_builder_end(&combo));
    add(&b, names, "shortcut", g_variant_builder_end(&shortcut));
  }
  return g_variant_builder_end(&b);
}

// Depth 0 gives no children, 1 gives the items, and a negative depth has no limit and is passed on
// unchanged. Only the root has children, so the recursion ends one level down.
GVariant* MenuModel::layout(std::int32_t parent, std::int32_t depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (parent == kRoot && depth != 0) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const auto id = static_cast<std::int32_t>(i + 1);
      g_variant_builder_add(&children, "v", layout(id, depth < 0 ? depth : depth - 1, names));
    }
  }
  // The "av" in the format takes the builder's address and ends it, so the children need no
  // separate end call.
  return g_variant_new("(i@a{sv}av)", parent, properties(parent, names), &children);
}

}  // namespace vantle::framework::tray
