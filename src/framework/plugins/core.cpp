// The core plug-ins: event, window, webview, app.
#include <cmath>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app.h"
#include "framework/core_plugins.h"
#include "framework/inspector_toggle.h"
#include "framework/permissions.h"
#include "framework/plugins/args.h"
#include "framework/version.h"

namespace vantle::framework {
namespace {

namespace pa = plugin_args;
using nlohmann::json;

// Looks the window up by its label for each request, so a window closed since the message was
// posted ends in an error text rather than a stale pointer. The reference is meant for the current
// command, not for keeping.
Window& caller(App& app, const Request& request) {
  Window* w = app.window(request.window);
  if (!w) throw pa::ArgError("the calling window " + request.window + " is gone");
  return *w;
}

// Builds names such as "plugin:window|set_size" for the failure texts; the handlers themselves
// compare the bare command.
std::string qualified(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// ------------------------------------------------------------------------------------------- event

class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  // Arguments are read before anything is changed, so a missing one throws and leaves the
  // listeners and other pages untouched. A refused event is answered here and still returns true,
  // because false would say that the command is not this plug-in's.
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    const json& args = request.args;
    if (command == "listen") {
      const auto event = pa::string(args, cmd, "event");
      request.respond(Reply::success(caller(app, request).add_listener(event)));
    } else if (command == "unlisten") {
      const auto event = pa::string(args, cmd, "event");
      const auto id = pa::number(args, cmd, "id");
      // A double holds whole numbers exactly up to 2^53, which is 9007199254740992, and converting
      // one outside the target's range is undefined. An id outside these bounds skips the removal,
      // and the page still gets a success.
      if (id >= 0 && id <= 9007199254740992.0)
        caller(app, request).remove_listener(event, static_cast<std::uint64_t>(id));
      request.respond(Reply::success());
    } else if (command == "emit" || command == "emit_to") {
      // A page sends only the events its window's rows name: the others are the host's own (a menu's
      // choice, a key, an update), which the pages that hear them act on for the user.
      const auto target = command == "emit_to" ? pa::string(args, cmd, "target") : std::string();
      const auto event = pa::string(args, cmd, "event");
      // The check takes the sending window and the event name; the target of emit_to plays no part
      // in it.
      if (!event_allowed(app.config().permissions, request.window, event)) {
        request.respond(Reply::failure(event_not_allowed(event, request.window)));
        return true;
      }
      // A missing payload is sent on as JSON null.
      if (command == "emit") app.emit(event, args.value("payload", json()));
      else app.emit_to(target, event, args.value("payload", json()));
      request.respond(Reply::success());
    } else {
      return false;
    }
    return true;
  }
};

// ------------------------------------------------------------------------------------------ window

json monitor_json(GdkMonitor* monitor) {
  // GDK may have no monitor to name, as with current_monitor or primary_monitor; the page then
  // gets null instead of an object.
  if (!monitor) return nullptr;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  // GDK gives the geometry in application pixels, so size and position are multiplied into
  // physical ones: 1920 by 1080 at scale 2 is reported as 3840 by 2160.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", {{"width", geometry.width * scale}, {"height", geometry.height * scale}}},
          {"position", {{"x", geometry.x * scale}, {"y", geometry.y * scale}}},
          {"scaleFactor", scale}};
}

// The monitor whose area holds the point, in the physical coordinates monitor_json reports; null
// when the point lies on none (GDK's own lookup would answer the nearest one instead).
GdkMonitor* monitor_holding(GdkDisplay* display, double x, double y) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle g{};
    gdk_monitor_get_geometry(monitor, &g);
    const double s = gdk_monitor_get_scale_factor(monitor);
    // The left and top edges belong to the monitor, the right and bottom ones do not. With two
    // monitors 1920 wide side by side at scale 1, x = 1919 falls on the first and x = 1920 on the
    // second, never on both.
    if (x >= g.x * s && x < (g.x + g.width) * s && y >= g.y * s && y < (g.y + g.height) * s) return monitor;
  }
  return nullptr;
}

class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  // The calling window is looked up before the command is told apart, so each command here needs
  // it to exist, even those that ask about monitors. Commands act on the caller; no argument can
  // name another window.
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    Window& w = caller(app, request);
    GtkWindow* gw = w.gtk();
    GtkWidget* widget = GTK_WIDGET(gw);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    // The GdkWindow is null until the widget is realized. The state is then empty, so is_minimized
    // and is_fullscreen answer false, and the branches below that use gdk test it first.
    const auto state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
    const json& args = request.args;
    // Commands without a result answer null through the default value. The request is captured by
    // reference, so this must not outlive the call.
    auto ok = [&](json v = nullptr) { request.respond(Reply::success(std::move(v))); };

    if (command == "show") {
      w.show();
      ok();
    } else if (command == "set_focus") {
      w.focus();
      ok();
    } else if (command == "set_size") {
      // Both numbers are checked before the window is touched, and a fraction is rounded, 800.6 to
      // 801. GTK takes application pixels here, while inner_size answers in physical ones: a width
      // of 800 at scale 2 is 1600 there.
      const int width = pa::whole(args, cmd, "width", 1, 100000);
      const int height = pa::whole(args, cmd, "height", 1, 100000);
      gtk_window_resize(gw, width, height);
      ok();
    } else if (command == "set_position") {
      const int x = pa::whole(args, cmd, "x", -100000, 100000);
      const int y = pa::whole(args, cmd, "y", -100000, 100000);
      // Negative values pass the range check, unlike those of a size. The window manager has the
      // last word on the position, so success means that the move was asked for.
      gtk_window_move(gw, x, y);
      ok();
    } else if (command == "start_dragging") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      int x = 0, y = 0;
      // The request carries no button event, so the drag starts from where the pointer is now, as
      // if with button 1. Without a pointer device the position stays 0, 0.
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(gw, 1, x, y, GDK_CURRENT_TIME);
      ok();
    } else if (command == "set_cursor_icon") {
      // The page names cursors as CSS does ("grab", "pointer", "default"); GDK knows the same names.
      const std::string icon = pa::string(args, cmd, "value");
      if (gdk) {
        // A null cursor lets the window fall back to its parent's, which is the default wanted
        // here. A name GDK cannot find also gives null and so ends the same way.
        GdkCursor* cursor = icon == "default"
                                ? nullptr
                                : gdk_cursor_new_from_name(gtk_widget_get_display(widget), icon.c_str());
        gdk_window_set_cursor(gdk, cursor);
        // The GDK window holds a reference of its own, so the one from the lookup is dropped.
        if (cursor) g_object_unref(cursor);
      }
      ok();
    } else if (command == "toggle_maximize") {
      // The window manager carries out the change later, so is_maximized may still give the old
      // answer right after this reply.
      if (gtk_window_is_maximized(gw)) gtk_window_unmaximize(gw);
      else gtk_window_maximize(gw);
      ok();
    } else if (command == "is_visible") {
      ok(w.is_visible());
    } else if (command == "is_focused") {
      ok(static_cast<bool>(gtk_window_is_active(gw)));
    } else if (command == "is_maximized") {
      ok(static_cast<bool>(gtk_window_is_maximized(gw)));
    } else if (command == "is_minimized") {
      ok((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    } else if (command == "is_fullscreen") {
      ok((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    } else if (command == "is_decorated") {
      ok(static_cast<bool>(gtk_window_get_decorated(gw)));
    } else if (command == "is_resizable" || command == "is_maximizable") {
      // One flag answers both questions: a window that cannot be resized is reported as not
      // maximizable either.
      ok(static_cast<bool>(gtk_window_get_resizable(gw)));
    } else if (command == "is_minimizable") {
      // Answered from the window's configuration, as is_always_on_top is, not from the live GTK
      // window.
      ok(w.config().minimizable);
    } else if (command == "is_always_on_top") {
      ok(w.config().always_on_top);
    } else if (command == "is_closable" || command == "is_enabled") {
      ok(true);
    } else if (command == "inner_size") {
      GtkAllocation a{};
      gtk_widget_get_allocation(GTK_WIDGET(w.web_view()), &a);
      // Before its first layout a widget's allocation is a placeholder one pixel wide, so the size
      // of the GTK window stands in until the view has a real one. Both are in application pixels
      // and are scaled below.
      if (!gtk_widget_get_realized(GTK_WIDGET(w.web_view())) || a.width <= 1) gtk_window_get_size(gw, &a.width, &a.height);
      ok({{"width", a.width * scale}, {"height", a.height * scale}});
    } else if (command == "outer_size") {
      int width = 0, height = 0;
      if (gdk) {
        GdkRectangle frame{};
        // The frame extents include the window manager's title bar and borders. Without a
        // GdkWindow there is no frame to measure, and the fallback is the plain window size.
        gdk_window_get_frame_extents(gdk, &frame);
        width = frame.width;
        height = frame.height;
      } else {
        gtk_window_get_size(gw, &width, &height);
      }
      ok({{"width", width * scale}, {"height", height * scale}});
    } else if (command == "inner_position") {
      int x = 0, y = 0;
      // The origin is that of the window's own area, without the window manager's frame, where
      // outer_position asks GTK for the position of the framed window. An unrealized window
      // answers 0, 0.
      if (gdk) gdk_window_get_origin(gdk, &x, &y);
      ok({{"x", x * scale}, {"y", y * scale}});
    } else if (command == "outer_position") {
      int x = 0, y = 0;
      gtk_window_get_position(gw, &x, &y);
      ok({{"x", x * scale}, {"y", y * scale}});
    } else if (command == "scale_factor") {
      ok(scale);
    } else if (command == "title") {
      const char* title = gtk_window_get_title(gw);
      // GTK returns null for a window with no title, and a JSON string cannot be built from a null
      // pointer.
      ok(title ? title : "");
    } else if (command == "theme") {
      gboolean dark = FALSE;
      // The answer follows the setting that prefers dark variants, not the name of the theme. GTK
      // writes a gboolean through the pointer, so the variable must not be a bool, and the null
      // ends the argument list.
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      ok(dark ? "dark" : "light");
    } else if (command == "current_monitor") {
      GdkDisplay* display = gtk_widget_get_display(widget);
      // A window not yet realized lies on no monitor, so the primary one is reported in its place.
      ok(monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display)));
    } else if (command == "primary_monitor") {
      GdkDisplay* display = gtk_widget_get_display(widget);
      GdkMonitor* m = gdk_display_get_primary_monitor(display);
      // Some displays, Wayland ones among them, name no primary monitor; the first in the list
      // then stands in, and null is left for a display with none.
      if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
      ok(monitor_json(m));
    } else if (command == "available_monitors") {
      GdkDisplay* display = gtk_widget_get_display(widget);
      // Starting from an explicit array makes an empty list reach the page as an array and not as
      // null.
      json list = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      ok(std::move(list));
    } else if (command == "monitor_from_point") {
      const double x = pa::number(args, cmd, "x");
      const double y = pa::number(args, cmd, "y");
      ok(monitor_json(monitor_holding(gtk_widget_get_display(widget), x, y)));
    } else if (command == "get_all_windows") {
      json labels = json::array();
      for (Window* other : app.windows()) labels.push_back(other->label());
      ok(std::move(labels));
    } else if (command == "activity_name" || command == "scene_identifier") {
      // A mobile system's activity and scene; a desktop window belongs to neither.
      ok(nullptr);
    } else if (command == "cursor_position") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
      int x = 0, y = 0;
      // Scaled like the other positions; with no seat or pointer the answer is 0, 0 and not an
      // error.
      if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
      ok({{"x", x * scale}, {"y", y * scale}});
    } else {
      return false;
    }
    return true;
  }
};

// ----------------------------------------------------------------------------------------- webview

// The toggle's record of an inspector, kept on the inspector itself and listening to it from the first
// toggle on.
InspectorToggle& toggle_of(WebKitWebInspector* inspector) {
  static constexpr char kKey[] = "vantle-inspector-toggle";
  // A known record returns at once, so the handlers below are connected a single time per
  // inspector, however often the page toggles it.
  if (auto* known = static_cast<InspectorToggle*>(g_object_get_data(G_OBJECT(inspector), kKey))) return *known;
  auto* toggle = new InspectorToggle();
  // The inspector owns the record and deletes it when it goes away itself. That keeps the raw
  // pointer given to the handlers valid as long as they can run.
  g_object_set_data_full(G_OBJECT(inspector), kKey, toggle, [](gpointer p) { delete static_cast<InspectorToggle*>(p); });
  // Docked or in a window of its own: refused, and closed once WebKit is done showing it, when a toggle
  // asked for a close while it was opening.
  auto opens = +[](WebKitWebInspector* inspector, gpointer data) -> gboolean {
    // FALSE lets WebKit go on and show the inspector in its usual way; TRUE says the signal was
    // dealt with and stops that.
    if (static_cast<InspectorToggle*>(data)->opened()) return FALSE;
    // The close has to wait until this signal has returned, so it runs from the idle loop. The
    // source holds its own reference to the inspector, dropped when the source is removed after
    // its single run.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer p) -> gboolean {
      webkit_web_inspector_close(WEBKIT_WEB_INSPECTOR(p));
      return G_SOURCE_REMOVE;
    }, g_object_ref(inspector), g_object_unref);
    return TRUE;
  };
  g_signal_connect(inspector, "attach", G_CALLBACK(opens), toggle);
  g_signal_connect(inspector, "open-window", G_CALLBACK(opens), toggle);
  // Tells the record about a close however it came about, also when the user shut the inspector by
  // hand, so that the next toggle does not start from an outdated state.
  g_signal_connect(inspector, "closed", G_CALLBACK(+[](WebKitWebInspector*, gpointer data) {
    static_cast<InspectorToggle*>(data)->closed();
  }), toggle);
  return *toggle;
}

class WebviewPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "webview"; }
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    if (command == "set_zoom") {
      const double value = pa::number(request.args, cmd, "value");
      // Both ends are allowed. NaN would slip past these two comparisons, but the number reader
      // has already refused it.
      if (value < 0.1 || value > 10)
        throw pa::ArgError("invalid args `value` for command `" + cmd + "`: the zoom must lie between 0.1 and 10");
      webkit_web_view_set_zoom_level(caller(app, request).web_view(), value);
      request.respond(Reply::success());
    } else if (command == "webview_size") {
      GtkWidget* view = GTK_WIDGET(caller(app, request).web_view());
      const int scale = gtk_widget_get_scale_factor(view);
      request.respond(Reply::success({{"width", gtk_widget_get_allocated_width(view) * scale},
                                      {"height", gtk_widget_get_allocated_height(view) * scale}}));
    } else if (command == "webview_position") {
      request.respond(Reply::success({{"x", 0}, {"y", 0}}));
    } else if (command == "get_all_webviews") {
      nlohmann::json labels = nlohmann::json::array();
      // A view has no label of its own, so its window's label is given under both names.
      for (Window* w : app.windows()) labels.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
      request.respond(Reply::success(std::move(labels)));
    } else if (command == "internal_toggle_devtools") {
      // The inspector of the calling view: open it, or close it when it is shown or opening. Developer
      // extras are switched on here only, so the context menu offers "Inspect Element" no sooner.
      WebKitWebView* view = caller(app, request).web_view();
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
      // The record is told whether the inspector has a view right now and combines that with what
      // the signals reported, since an inspector still opening may not show in this test alone.
      switch (toggle_of(inspector).toggle(webkit_web_inspector_get_web_view(inspector) != nullptr)) {
        case InspectorToggle::Act::kShow:
          // The setting must be on before the show, as WebKit offers its inspector only with
          // developer extras enabled. Closing does not switch it off again.
          webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
          webkit_web_inspector_show(inspector);
          break;
        case InspectorToggle::Act::kClose:
          webkit_web_inspector_close(inspector);
          break;
        case InspectorToggle::Act::kNone:
          break;
      }
      request.respond(Reply::success());
    } else {
      return false;
    }
    return true;
  }
};

// --------------------------------------------------------------------------------------------- app

// The app-level events a page may register for, and the host event each arrives as.
struct AppEvent {
  std::string_view name;
  // Both fields are views and own no text, so a new row must name strings that last as long as the
  // program, such as literals.
  std::string_view host_event;
};
constexpr AppEvent kAppEvents[] = {{"reopen", kReopenEvent}};

class AppInfoPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  // The commands that report facts about the app never look up the calling window, so they can
  // answer even when it is gone. Registering a listener needs the window and throws without it.
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    const json& args = request.args;
    if (command == "name") {
      request.respond(Reply::success(app.config().product_name));
    } else if (command == "version") {
      request.respond(Reply::success(app.config().version));
    } else if (command == "identifier") {
      request.respond(Reply::success(app.config().identifier));
    } else if (command == "framework_version") {
      request.respond(Reply::success(std::string(kFrameworkVersion)));
    } else if (command == "supports_multiple_windows") {
      request.respond(Reply::success(true));
    } else if (command == "bundle_type") {
      // Which package format this copy came in; a build run from its folder has none.
      request.respond(Reply::success());
    } else if (command == "register_listener") {
      // The calling window starts listening to the event's host event, as event|listen does.
      const std::string host_event(app_event(args, cmd));
      request.respond(Reply::success(caller(app, request).add_listener(host_event)));
    } else if (command == "remove_listener") {
      // Listeners are stored under the host event's name, so the page's "reopen" has to be
      // translated here exactly as on registration, or the removal would look under the wrong
      // name.
      const std::string host_event(app_event(args, cmd));
      const auto id = pa::number(args, cmd, "id");
      if (id >= 0 && id <= 9007199254740992.0)
        caller(app, request).remove_listener(host_event, static_cast<std::uint64_t>(id));
      request.respond(Reply::success());
    } else {
      return false;
    }
    return true;
  }

 private:
  // Throws for a name outside the table, so no listener is ever added under an unknown event. The
  // view returned points into the constant table and not at the local string, so it stays valid
  // after the return.
  static std::string_view app_event(const json& args, const std::string& cmd) {
    const auto event = pa::string(args, cmd, "event");
    for (const auto& known : kAppEvents)
      if (known.name == event) return known.host_event;
    throw pa::ArgError("invalid args `event` for command `" + cmd + "`: the app has no event " + event);
  }
};

}  // namespace

std::vector<std::unique_ptr<Plugin>> core_plugins() {
  // Each call builds new plug-ins and hands them over to the caller. Their names must stay
  // distinct, since the name before the "|" is what tells their commands apart.
  std::vector<std::unique_ptr<Plugin>> out;
  out.push_back(std::make_unique<EventPlugin>());
  out.push_back(std::make_unique<WindowPlugin>());
  out.push_back(std::make_unique<WebviewPlugin>());
  out.push_back(std::make_unique<AppInfoPlugin>());
  return out;
}

}  // namespace vantle::framework
