#include "framework/shortcut_repeat.h"

#include <set>

#include <gdk/gdkx.h>
// Xlib's headers define macros such as None, Bool and Status: they stay inside this file.
#include <X11/Xlib.h>

namespace vantle::framework {
namespace {

// Keys pressed at the root window (through a shortcut's grab) and not released since.
std::set<unsigned int> g_held;

GdkFilterReturn drop_repeat(GdkXEvent* native, GdkEvent*, gpointer) {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type == KeyRelease) {
    g_held.erase(event->xkey.keycode);
    return GDK_FILTER_CONTINUE;
  }
  if (event->type != KeyPress || event->xkey.window != event->xkey.root) return GDK_FILTER_CONTINUE;
  // A second press with no release between is the keyboard's auto-repeat.
  return g_held.insert(event->xkey.keycode).second ? GDK_FILTER_CONTINUE : GDK_FILTER_REMOVE;
}

}  // namespace

void drop_repeated_shortcut_presses() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A filter for every window runs before the root window's own filters, where the shortcuts' are.
  gdk_window_add_filter(nullptr, drop_repeat, nullptr);
}

}  // namespace vantle::framework
