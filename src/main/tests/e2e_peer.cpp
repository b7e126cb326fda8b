// The other application of the end-to-end panel suite: a plain GTK window that can be in front when a
// panel opens (and be brought back when it closes), and a notification server on the session bus
// that writes each notice it is sent as one JSON line to the file named by its first argument.
//
//   vantle-e2e-peer <notices file>      prints "ready <window id>" once both are up
#include <cstdio>
#include <fstream>
#include <string>

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

namespace {

// Set in main before the bus object is registered, so on_call has the path from its first notice.
std::string g_file;
// Written by the name-acquired callback and read by main's wait loop, both on the main thread, so
// a plain bool is enough.
bool g_owned = false;

// GDBus checks incoming calls against this description before on_call sees them, so the handler
// can unpack arguments by position and type.
const char* kXml = R"xml(<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>)xml";

// Each branch answers `inv` once; a caller left without an answer would wait until its call timed
// out.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* inv, gpointer) {
  // Ids count up from 1: the first notice is answered with 1, the second with 2. A replacing
  // notice gets a new id too, since `replaces` plays no part in the answer.
  static guint32 next = 1;
  const std::string m = method;
  if (m == "GetCapabilities") {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
  } else if (m == "GetServerInformation") {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "vantle-e2e-peer", "vantle", "1", "1.2"));
  } else if (m == "Notify") {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    // "&s" borrows the text from `params` instead of copying it, so nothing is freed here and the
    // strings must be used before the reply gives up `inv`.
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 2, "&s", &icon);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    // The temporary stream closes at the end of this statement, so the line is written out before
    // the sender gets its reply.
    std::ofstream(g_file, std::ios::app) << nlohmann::json{{"summary", summary}, {"body", body}}.dump() << "\n";
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", next++));
  } else {
    // CloseNotification lands here; a null value stands for its empty result.
    g_dbus_method_invocation_return_value(inv, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vantle-e2e-peer <notices file>\n");
    return 2;
  }
  g_file = argv[1];
  gtk_init(&argc, &argv);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 1;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // finds the methods already there.
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                               +[](GDBusConnection*, const gchar*, gpointer) { g_owned = true; }, nullptr, nullptr,
                               nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Other app");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_window_move(GTK_WINDOW(window), 700, 400);
  gtk_container_add(GTK_CONTAINER(window), gtk_entry_new());
  // Showing the window and gaining the name both finish through main-loop events, so the loop
  // below blocks on one iteration at a time until both have happened.
  gtk_widget_show_all(window);
  while (!g_owned || !gtk_widget_get_mapped(window)) g_main_context_iteration(nullptr, TRUE);
  // The X window id can be read here because a mapped widget has its GDK window.
  std::printf("ready %lu\n", static_cast<unsigned long>(GDK_WINDOW_XID(gtk_widget_get_window(window))));
  // Output to a pipe is buffered and gtk_main keeps running, so without the flush a waiting parent
  // might not see the line.
  std::fflush(stdout);
  gtk_main();
  return 0;
}
