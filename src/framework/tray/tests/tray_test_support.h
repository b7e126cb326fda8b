// What the D-Bus tests of the menu-bar item share: a GVariant holder and printer, a main-loop spin
// with a bound, a method call that waits for its reply while the loop keeps running, and a panel's
// handling of clicks on the icon.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace vantle::tray_test {

struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

inline std::string print(GVariant* v) {
  if (!v) return "(none)";
  gchar* s = g_variant_print(v, FALSE);
  std::string out(s);
  g_free(s);
  return out;
}

// Runs the main loop until `done` holds or `seconds` pass; the bound only matters on a slow machine.
template <class Pred>
bool spin_until(Pred done, int seconds = 30) {
  const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
  const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

struct CallResult {
  Variant value;
  std::string error;
};

// Calls `method` and runs the main loop until the reply (or the error) arrives.
inline CallResult call(GDBusConnection* conn, const std::string& dest, const char* path, const char* iface,
                       const char* method, GVariant* params, int timeout_ms = 10000) {
  struct State {
    bool done = false;
    CallResult result;
  } state;
  g_dbus_connection_call(
      conn, dest.c_str(), path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* st = static_cast<State*>(data);
        GError* err = nullptr;
        st->result.value.reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, &err));
        if (err) {
          st->result.error = err->message;
          g_error_free(err);
        }
        st->done = true;
      },
      &state);
  spin_until([&] { return state.done; });
  return std::move(state.result);
}

// A desktop panel's handling of clicks on an item, as StatusNotifierItem hosts do it. A left click
// opens the item's menu when the item says ItemIsMenu, and otherwise calls Activate(x, y), falling
// back to the menu when Activate fails. A right click opens the exported menu (ContextMenu(x, y) for
// an item without one). The menu's ItemActivationRequested asks every panel to open it too.
// Opening the menu is what a panel sends before it shows it: AboutToShow on the root, its layout,
// and the root's "opened" event. `sent` lists every call in order; `menus_opened` counts openings.
class ClickingPanel {
 public:
  ClickingPanel(GDBusConnection* conn, std::string service) : conn_(conn), service_(std::move(service)) {
    sub_ = g_dbus_connection_signal_subscribe(
        conn_, nullptr, "com.canonical.dbusmenu", "ItemActivationRequested", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
          static_cast<ClickingPanel*>(data)->open_menu();
        },
        this, nullptr);
  }
  ~ClickingPanel() { g_dbus_connection_signal_unsubscribe(conn_, sub_); }
  ClickingPanel(const ClickingPanel&) = delete;
  ClickingPanel& operator=(const ClickingPanel&) = delete;

  void left_click(int x, int y) {
    Variant is_menu = property("ItemIsMenu");
    if (!is_menu || g_variant_get_boolean(is_menu.get())) return open_menu();
    if (!item_call("Activate", x, y)) open_menu();
  }

  void right_click(int x, int y) {
    if (!menu_path().empty()) return open_menu();
    (void)item_call("ContextMenu", x, y);
  }

  // Lets whatever the item sent in answer to the clicks arrive: the item's messages keep their
  // order, so a signal it emitted while handling a click comes before the answer to this ping.
  void settle() {
    (void)call(conn_, service_, "/StatusNotifierItem", "org.freedesktop.DBus.Peer", "Ping", nullptr);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::vector<std::string> sent;
  std::vector<std::string> errors;
  int menus_opened = 0;

 private:
  Variant property(const char* name) {
    CallResult r = call(conn_, service_, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!r.value) {
      errors.push_back(std::string("Get ") + name + ": " + r.error);
      return nullptr;
    }
    GVariant* inner = nullptr;
    g_variant_get(r.value.get(), "(v)", &inner);
    return Variant(inner);
  }

  std::string menu_path() {
    Variant menu = property("Menu");
    if (!menu || !g_variant_is_of_type(menu.get(), G_VARIANT_TYPE_OBJECT_PATH)) return "";
    const std::string path = g_variant_get_string(menu.get(), nullptr);
    return path == "/" ? "" : path;
  }

  bool item_call(const char* method, int x, int y) {
    sent.push_back(std::string(method) + "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    CallResult r = call(conn_, service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                        g_variant_new("(ii)", x, y));
    if (!r.error.empty()) errors.push_back(sent.back() + ": " + r.error);
    return r.error.empty();
  }

  void open_menu() {
    const std::string path = menu_path();
    if (path.empty()) return;
    ++menus_opened;
    auto menu_call = [&](const char* method, GVariant* params, std::string what) {
      sent.push_back(what);
      CallResult r = call(conn_, service_, path.c_str(), "com.canonical.dbusmenu", method, params);
      if (!r.error.empty()) errors.push_back(what + ": " + r.error);
    };
    menu_call("AboutToShow", g_variant_new("(i)", 0), "AboutToShow(0)");
    menu_call("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "GetLayout(0)");
    menu_call("Event", g_variant_new("(isvu)", 0, "opened", g_variant_new_int32(0), 0u), "Event(0, opened)");
  }

  GDBusConnection* conn_;
  std::string service_;
  guint sub_ = 0;
};

// Reads one property of the status notifier item at `path`; a failed read is a test failure.
inline Variant item_property(GDBusConnection* conn, const std::string& dest, const char* path, const char* name) {
  CallResult r = call(conn, dest, path, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  EXPECT_EQ(r.error, "") << name;
  if (!r.value) return nullptr;
  GVariant* inner = nullptr;
  g_variant_get(r.value.get(), "(v)", &inner);
  return Variant(inner);
}

}  // namespace vantle::tray_test
