// What the D-Bus tests of the menu-bar item share: a GVariant holder and printer, a main-loop spin
// with a bound, and a method call that waits for its reply while the loop keeps running.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gio/gio.h>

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

}  // namespace vantle::tray_test
