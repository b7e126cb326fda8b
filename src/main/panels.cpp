/*
 * Shows, hides and refocuses the quick panel and the mini timer, and talks to the X window manager
 * to find and reactivate the program that was in front. Clicks and commands read the current
 * state, ask panel_rules for a decision and carry it out. Showing a panel records the previous
 * program and the time before presenting the window; hiding it can hand focus back to that
 * program. Delayed focus checks sleep on detached threads and touch windows only inside
 * run_on_main_and_wait, looking the window up again by label each time.
 */
#include "main/panels.h"

#include <thread>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "framework/main_thread.h"

namespace vantle::app {
namespace {

constexpr std::string_view kQuick = "quick";
constexpr std::string_view kMini = "mini";

panels::Clock::time_point now() { return panels::Clock::now(); }

// ---- X11: the window in front, its process, and bringing a window back -------------------------

Display* x_display() {
  // Null on a backend other than X11, such as Wayland; finding and activating other programs then
  // does nothing.
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return gdk_x11_display_get_xdisplay(display);
}

// One CARDINAL or WINDOW value of a property, or nullopt.
std::optional<unsigned long> x_property(Display* dpy, ::Window window, const char* name, Atom type) {
  GdkDisplay* gdk = gdk_display_get_default();
  // The window may belong to another program and vanish at any moment. Without the trap, the
  // resulting X error would reach GDK's default handler, which ends the process.
  gdk_x11_display_error_trap_push(gdk);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 1, False, type, &actual, &format,
                                    &count, &after, &data);
  const bool failed = gdk_x11_display_error_trap_pop(gdk) != 0;
  std::optional<unsigned long> value;
  // Xlib hands format 32 data over as an array of longs, 8 bytes each on 64-bit Linux, so it is
  // read as unsigned long and not as a 32-bit type. The type and format checks come first because
  // a property set by another program can hold something else.
  if (!failed && rc == Success && data && actual == type && format == 32 && count >= 1)
    value = reinterpret_cast<unsigned long*>(data)[0];
  if (data) XFree(data);
  return value;
}

// Every client window the window manager lists, bottom to top.
std::vector<::Window> x_clients(Display* dpy) {
  std::vector<::Window> out;
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so at most 4096 windows are read.
  const int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False),
                                    0, 4096, False, XA_WINDOW, &actual, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  if (rc == Success && data && actual == XA_WINDOW && format == 32)
    out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return out;
}

std::optional<long> x_pid(Display* dpy, ::Window window) {
  auto pid = x_property(dpy, window, "_NET_WM_PID", XA_CARDINAL);
  if (!pid) return std::nullopt;
  return static_cast<long>(*pid);
}

}  // namespace

void present_window(framework::Window& window) {
  GtkWindow* gtk = window.gtk();
  gtk_widget_show_all(GTK_WIDGET(gtk));
  guint32 stamp = GDK_CURRENT_TIME;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
  // Window managers compare this time with the user's last activity and may refuse focus to a
  // request without a real one. The GdkWindow is there to ask because show_all above has realized
  // the window.
  if (gdk && GDK_IS_X11_WINDOW(gdk)) stamp = gdk_x11_get_server_time(gdk);
  gtk_window_present_with_time(gtk, stamp);
  // Activating the window does not choose a widget, so the web view is given the keyboard focus
  // inside it.
  gtk_widget_grab_focus(GTK_WIDGET(window.web_view()));
}

namespace {

void present(framework::Window& window) { present_window(window); }

bool is_focused(framework::Window& window) { return gtk_window_is_active(window.gtk()); }

void move_to(framework::Window& window, panels::Point origin) {
  // The casts drop the fraction: an x of 533.6 moves the window to 533.
  gtk_window_move(window.gtk(), static_cast<int>(origin.x), static_cast<int>(origin.y));
}

std::vector<panels::Monitor> monitors() {
  std::vector<panels::Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (!m) continue;
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    const double scale = gdk_monitor_get_scale_factor(m);
    // GDK reports geometry in logical points, while panels::Monitor holds device pixels. A 1920
    // wide monitor at scale 2 is stored as 3840, which display_scale divides back when it looks
    // for a match.
    out.push_back({{r.x * scale, r.y * scale, r.width * scale, r.height * scale}, scale});
  }
  return out;
}

// The result can be null when the app holds no such state, so callers test it and still show or
// hide the window without it.
template <class Panel>
Panel* panel_state(framework::App& app) {
  return app.state().try_get<Panel>();
}

void restore_previous(std::optional<PreviousApp> previous, bool restore) {
  if (restore && previous) activate_app(*previous);
}

}  // namespace

// ---- the platform pieces -------------------------------------------------------------------------

std::optional<PreviousApp> frontmost_other_app() {
  Display* dpy = x_display();
  if (!dpy) return std::nullopt;
  const auto active = x_property(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // A window manager reports 0 or None when no window is active.
  if (!active || *active == 0) return std::nullopt;
  const auto pid = x_pid(dpy, *active);
  // When this program's own window is in front there is nothing to bring back, so the answer is
  // empty.
  if (!pid || !panels::is_other_app(*pid, static_cast<long>(getpid()))) return std::nullopt;
  return PreviousApp{*pid, *active};
}

// Asks the window manager to activate the remembered window, or failing that another window of the
// same process. When neither is listed any more, nothing happens.
void activate_app(const PreviousApp& app) {
  Display* dpy = x_display();
  if (!dpy) return;
  ::Window target = 0;
  const auto clients = x_clients(dpy);
  // The process id is checked as well as the window id, because X can give the id of a closed
  // window to another program.
  for (::Window w : clients)
    if (w == app.window && x_pid(dpy, w) == app.pid) target = w;
  // The window that was in front is gone: the process's topmost other window.
  for (auto it = clients.rbegin(); target == 0 && it != clients.rend(); ++it)
    if (x_pid(dpy, *it) == app.pid) target = *it;
  if (target == 0) return;
  // The request is a client message sent to the root window with the substructure masks, which is
  // how a window manager receives it. Setting the focus directly would bypass the manager's
  // stacking and workspace handling.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the user asked for it
  event.xclient.data.l[1] = CurrentTime;
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // XSendEvent only queues the request; the flush sends it without waiting for later X traffic.
  XFlush(dpy);
  gdk_x11_display_error_trap_pop_ignored(gdk);
}

double window_logical_width(framework::Window& window, double fallback) {
  // GTK reports sizes in logical points already: the scale is 1 here.
  int width = 0, height = 0;
  gtk_window_get_size(window.gtk(), &width, &height);
  // A width of 0 gives `fallback`, so a window without a size yet is still centred by its usual
  // width.
  return panels::logical_width(static_cast<double>(width), 1.0, fallback);
}

std::optional<panels::PointerDisplay> pointer_display_bounds() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  // The position is in the same logical root coordinates as the monitor geometry below, so the two
  // need no conversion.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  if (!monitor) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  return panels::PointerDisplay{{static_cast<double>(x), static_cast<double>(y)},
                                {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                                 static_cast<double>(r.height)}};
}

// ---- showing and hiding --------------------------------------------------------------------------

void show_quick_panel(framework::App& app) {
  framework::Window* window = app.window(kQuick);
  if (!window) return;
  const double width = window_logical_width(*window, panels::kQuickDefaultWidth);
  // Must come before present(): afterwards the active window may be the panel itself, which
  // frontmost_other_app refuses, and the program to return to would be lost. `shown_at` is also
  // needed early, since a blur can follow at once.
  if (auto* state = panel_state<QuickPanel>(app)) {
    state->previous_app.set(frontmost_other_app());
    state->shown_at.set(now());
  }
  // The move comes before presenting, so the panel does not first appear at its old place. With no
  // pointer or monitor it opens wherever it was.
  if (auto where = pointer_display_bounds()) move_to(*window, panels::quick_panel_origin(where->display, width));
  present(*window);
  app.emit("quick-shown", nullptr);
  refocus_window(std::string(kQuick));
}

void hide_quick_panel(framework::App& app, bool restore) {
  framework::Window* window = app.window(kQuick);
  // A panel already hidden returns here and leaves `previous_app` alone, so a repeated close does
  // not activate anything.
  if (!window || !window->is_visible()) return;
  window->hide();
  auto* state = panel_state<QuickPanel>(app);
  // take() is called whatever `restore` says; only the activation depends on it.
  restore_previous(state ? state->previous_app.take() : std::nullopt, restore);
}

void hide_mini_window(framework::App& app, bool restore) {
  framework::Window* window = app.window(kMini);
  if (!window || !window->is_visible()) return;
  window->hide();
  auto* state = panel_state<MiniTimer>(app);
  // icon_click measures its 400 ms guard from this time. A click on the icon can first take focus
  // from the mini timer, which settling hides 70 ms later; the same click then arrives as an
  // activation and is ignored instead of reopening it.
  if (state) state->hidden_at.set(now());
  restore_previous(state ? state->previous_app.take() : std::nullopt, restore);
}

// Handles both a tray click and `toggle_mini`, which passes 0, 0. That point counts as no icon, so
// the timer is centred on the pointer, 28 points below the display's top.
void tray_icon_handler(framework::App& app, int x, int y) {
  framework::Window* mini = app.window(kMini);
  auto* state = panel_state<MiniTimer>(app);
  const auto hidden_at = state ? state->hidden_at.get() : std::nullopt;
  switch (panels::icon_click(mini != nullptr, mini && mini->is_visible(), hidden_at, now())) {
    case panels::IconClick::ShowMain:
      reveal_main_window(app);
      return;
    case panels::IconClick::HideMini:
      hide_mini_window(app, true);
      return;
    case panels::IconClick::Ignore:
      return;
    case panels::IconClick::OpenMini:
      break;
  }
  // `mini` is not null here: icon_click answers ShowMain when the window does not exist.
  const double width = window_logical_width(*mini, panels::kMiniDefaultWidth);
  if (state) {
    // Recorded before present() for the same reason as in show_quick_panel.
    state->previous_app.set(frontmost_other_app());
    state->shown_at.set(now());
  }
  if (auto where = pointer_display_bounds())
    move_to(*mini, panels::mini_timer_origin(*where, panels::icon_rect_from_activate(x, y), monitors(), width));
  present(*mini);
  app.emit("mini-shown", nullptr);
  refocus_window(std::string(kMini));
}

// ---- focus ---------------------------------------------------------------------------------------

void panel_window_event(framework::App& app, framework::Window& window, const framework::WindowEvent& event) {
  if (event.kind != framework::WindowEventKind::Blurred) return;
  // Stays empty when the panel was never shown or has no state; both flags are then false and the
  // panel hides once settled.
  std::optional<Instant> shown_at;
  if (window.label() == kQuick) {
    if (auto* state = panel_state<QuickPanel>(app)) shown_at = state->shown_at.get();
  } else if (window.label() == kMini) {
    if (auto* state = panel_state<MiniTimer>(app)) shown_at = state->shown_at.get();
  } else {
    return;
  }
  // The flags are taken at the moment of the blur, not after the delay: a panel shown 280 ms
  // earlier still counts as under 300 ms when it is settled at about 350 ms.
  settle_panel_after_blur(window.label(), panels::blur_flags(shown_at, now()));
}

void settle_panel_after_blur(std::string label, panels::BlurFlags flags) {
  // The wait happens on its own thread so that the main loop keeps handling focus changes
  // meanwhile. The label is moved into the thread, which outlives this call.
  std::thread([label = std::move(label), flags] {
    std::this_thread::sleep_for(panels::kSettleDelay);
    // Capturing by reference relies on this call returning only after the body has run, as the
    // captured values live in the thread's closure.
    framework::run_on_main_and_wait([&] {
      framework::App* app = running_app();
      if (!app) return;
      // Looked up only now, because the window may have gone during the delay; settle_panel
      // answers Nothing for a missing one, so the Refocus case can dereference it.
      framework::Window* window = app->window(label);
      panels::PanelNow panel;
      panel.exists = window != nullptr;
      panel.visible = window && window->is_visible();
      panel.focused = window && is_focused(*window);
      for (framework::Window* other : app->windows())
        if (other->label() != label && is_focused(*other)) panel.other_own_window_focused = true;
      switch (panels::settle_panel(panel, flags)) {
        case panels::Settle::Nothing:
          return;
        case panels::Settle::Refocus:
          present(*window);
          return;
        case panels::Settle::Hide:
          // `restore` is false because focus has already moved elsewhere; activating the
          // remembered program would pull it away from where it went.
          if (label == kQuick) hide_quick_panel(*app, false);
          else hide_mini_window(*app, false);
          return;
      }
    });
  }).detach();
}

void refocus_window(std::string label) {
  std::thread([label = std::move(label)] {
    // The waits add up: the checks fall about 80, 300 and 700 ms after the panel was shown.
    for (const auto wait : panels::kRefocusWaits) {
      std::this_thread::sleep_for(wait);
      bool stop = false;
      framework::run_on_main_and_wait([&] {
        framework::App* app = running_app();
        framework::Window* window = app ? app->window(label) : nullptr;
        // A hidden panel ends the checks, since present() would show it again after the user
        // closed it.
        if (!window || !window->is_visible()) {
          stop = true;
          return;
        }
        // A panel that already has focus is left alone, so the keyboard focus inside it is not
        // grabbed again.
        if (!is_focused(*window)) present(*window);
      });
      if (stop) return;
    }
  }).detach();
}

// ---- commands ------------------------------------------------------------------------------------

void register_panel_commands(Dispatcher& dispatcher) {
  // Wraps an action as a sync body that does nothing without a running app and still replies with
  // success. It takes a plain function pointer, so the lambdas passed to it cannot capture
  // anything.
  auto body = [](void (*act)(framework::App&)) {
    return [act](const Args&, const Caller&) {
      if (framework::App* app = running_app()) act(*app);
      return framework::Reply::success(nullptr);
    };
  };
  dispatcher.bind_sync("toggle_quick", body([](framework::App& app) {
                         framework::Window* quick = app.window(kQuick);
                         const auto visible = quick ? std::optional<bool>(quick->is_visible()) : std::nullopt;
                         switch (panels::quick_toggle(quick != nullptr, visible)) {
                           case panels::QuickToggle::Nothing:
                             return;
                           case panels::QuickToggle::Hide:
                             hide_quick_panel(app, true);
                             return;
                           case panels::QuickToggle::Show:
                             show_quick_panel(app);
                             return;
                         }
                       }));
  dispatcher.bind_sync("close_quick", body([](framework::App& app) { hide_quick_panel(app, true); }));
  dispatcher.bind_sync("close_mini", body([](framework::App& app) { hide_mini_window(app, true); }));
  // The icon's own rule with no icon to place it under: the mini timer opens at the pointer, and a
  // second press (or one that comes as its focus loss hid it) does not reopen it.
  dispatcher.bind_sync("toggle_mini", body([](framework::App& app) { tray_icon_handler(app, 0, 0); }));
  // The mini timer is hidden without restoring, so no other program is activated just as the quick
  // panel asks for focus.
  dispatcher.bind_sync("mini_to_quick", body([](framework::App& app) {
                         hide_mini_window(app, false);
                         show_quick_panel(app);
                       }));
}

}  // namespace vantle::app
