/*
 * Puts a tray icon and its menu on the session bus and turns the host's calls into the app's
 * callbacks. Tray::create decodes the icon, exports two objects, takes a bus name and then watches
 * for the watcher, in that order; from then on the main loop drives everything. Calls arrive
 * through two C tables of functions, which cast their user pointer back to the Impl and pass the
 * call to it. Setters go the other way: they change the state in the Impl first and then emit
 * signals that read it back. Every registration holds a raw pointer to the Impl, so its destructor
 * has to end them all before the memory goes.
 */
#include "framework/tray/tray.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include "framework/gobj.h"

namespace vantle::framework::tray {
namespace {

// The interface names are spelled out again in the XML below, and the emitted signals use these
// constants, so a name has to change in both places.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks each incoming call against this description before it reaches item_call, so the
// handler can unpack arguments without testing their types. The property types here must match
// what item_property returns for the same name.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// The "in" signatures decide which format strings menu_call may unpack with, and the "out"
// signatures which tuples it may answer with. A change to an argument here needs the same change
// in the matching branch there.
constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// ---- small owners ------------------------------------------------------------------------------

struct NodeInfoUnref {
  void operator()(GDBusNodeInfo* n) const {
    if (n) g_dbus_node_info_unref(n);
  }
};
using NodeInfo = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;

// Copies the strings out of an "as" value. "&s" only lends a pointer into the variant, so the
// copies are what lets callers drop the variant straight afterwards.
std::vector<std::string> strings_of(GVariant* as) {
  std::vector<std::string> out;
  GVariantIter it;
  g_variant_iter_init(&it, as);
  const gchar* s = nullptr;
  while (g_variant_iter_next(&it, "&s", &s)) out.emplace_back(s);
  return out;
}

// Holds width * height * 4 bytes with no padding between rows. An empty argb means there is no
// icon, and pixmaps() then sends an empty list.
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;  // ARGB32 in network byte order, as StatusNotifierItem wants it
};

// Decodes a PNG into the item's pixel format; a template image is tinted on the way.
bool decode_icon(const std::vector<std::uint8_t>& png, bool tint, std::uint32_t rgb, Pixmap& out,
                 std::string& error) {
  // No icon is a valid choice, not an error: out keeps its zero size and create goes on.
  if (png.empty()) return true;
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  ErrorOut err;
  // Closing can fail after every write succeeded, because a truncated image only shows once the
  // loader learns that no more data comes. Both results therefore have to be checked.
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), err.out()) ||
      !gdk_pixbuf_loader_close(loader.get(), err.out())) {
    error = "the menu-bar icon is not a readable image: " + err.message();
    return false;
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) {
    error = "the menu-bar icon is not a readable image";
    return false;
  }
  // Makes a separate copy with an alpha channel, whether or not the image had one, so the loop
  // below can count on four bytes per pixel. FALSE means no colour is turned transparent. The
  // loader still owns the decoded image, which is why only the copy goes into a GPtr.
  GPtr<GdkPixbuf> pixbuf(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4) {
    error = "the menu-bar icon has an unsupported pixel format";
    return false;
  }
  const int w = gdk_pixbuf_get_width(pixbuf.get());
  const int h = gdk_pixbuf_get_height(pixbuf.get());
  // A source row may be padded at its end, so rows are stepped by this stride when reading and by
  // w * 4 when writing.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  out.width = w;
  out.height = h;
  // The cast comes first so that the whole product is computed in size_t and not in int.
  out.argb.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const guchar* p = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
      // The target is packed: with w = 3, the pixel at x = 1, y = 2 starts at byte (2 * 3 + 1) * 4
      // = 28.
      std::uint8_t* q = &out.argb[(static_cast<std::size_t>(y) * w + x) * 4];
      // Turns RGBA into ARGB by moving alpha to the front. A tint replaces the colour but keeps
      // the alpha, which carries the shape: the half-transparent black pixel 00 00 00 80 with tint
      // 0xE6E6E6 becomes 80 E6 E6 E6.
      q[0] = p[3];
      q[1] = tint ? static_cast<std::uint8_t>(rgb >> 16) : p[0];
      q[2] = tint ? static_cast<std::uint8_t>(rgb >> 8) : p[1];
      q[3] = tint ? static_cast<std::uint8_t>(rgb) : p[2];
    }
  }
  return true;
}

// Wraps the image as a list of at most one size. The builder is given the full type so that an
// empty list is still a valid a(iiay). The result is floating, and the call or builder it is
// passed to takes it over.
GVariant* pixmaps(const Pixmap& pm) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  if (!pm.argb.empty())
    g_variant_builder_add(&b, "(ii@ay)", pm.width, pm.height,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pm.argb.data(), pm.argb.size(), 1));
  return g_variant_builder_end(&b);
}

GVariant* no_pixmaps() { return pixmaps(Pixmap{}); }

// Counts the items of this process, so that two trays under one pid get different bus names.
std::atomic<unsigned> g_instances{0};

}  // namespace

// ---- the item ----------------------------------------------------------------------------------

struct Tray::Impl {
  // Has to stay declared before menu and tooltip: members are initialised in declaration order,
  // and both are built from options. It is kept for the item's whole life because the callbacks
  // live in it.
  TrayOptions options;
  MenuModel menu;
  Pixmap icon;
  // Starts empty and is set only through set_title, unlike the tooltip, which comes with the
  // options.
  std::string title;
  std::string tooltip;
  std::string bus_name;
  GPtr<GDBusConnection> conn;
  // Passed to the registration call, the one asynchronous call whose callback uses this object.
  // Cancelling it is how that callback learns that the object is gone.
  GPtr<GCancellable> cancel{g_cancellable_new()};
  NodeInfo item_info;
  NodeInfo menu_info;
  // For this and the next two ids, 0 means not registered. The destructor relies on that to undo
  // only the steps create reached.
  guint item_reg = 0;
  guint menu_reg = 0;
  guint watch = 0;
  // Set only once the bus has named us primary owner, so a name that someone else holds is never
  // released from here.
  bool name_owned = false;
  bool registered = false;

  explicit Impl(TrayOptions o) : options(std::move(o)), menu(options.items), tooltip(options.tooltip) {}

  ~Impl() {
    // Comes first: a registration still in flight will run its callback later with a dangling
    // pointer, and the cancelled error makes it return before using that pointer.
    g_cancellable_cancel(cancel.get());
    if (watch) g_bus_unwatch_name(watch);
    if (conn) {
      // The session connection is shared within the process and can outlive this object, so
      // dropping our reference would not remove the exports. Without these calls the bus could
      // still call into freed memory.
      if (item_reg) g_dbus_connection_unregister_object(conn.get(), item_reg);
      if (menu_reg) g_dbus_connection_unregister_object(conn.get(), menu_reg);
      // Released without waiting for an answer, as nothing here depends on it.
      if (name_owned)
        g_dbus_connection_call(conn.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "ReleaseName", g_variant_new("(s)", bus_name.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      // The release above is only queued. Flushing writes it out even if the process exits right
      // after this.
      g_dbus_connection_flush_sync(conn.get(), nullptr, nullptr);
    }
  }

  void emit(const char* path, const char* iface, const char* name, GVariant* params) {
    if (!conn) {
      // The parameters come in floating, and emitting the signal would have consumed them. Without
      // a connection they are sunk and dropped here, so callers never have to free them.
      if (params) g_variant_unref(g_variant_ref_sink(params));
      return;
    }
    g_dbus_connection_emit_signal(conn.get(), nullptr, path, iface, name, params, nullptr);
  }

  void item_properties_changed(std::initializer_list<const char*> names) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    // Reads the values through item_property, the same path a host's Get takes, so the signal and
    // a later read agree. The new state must be stored before this is called.
    for (const char* n : names) g_variant_builder_add(&changed, "{sv}", n, item_property(n));
    emit(kItemPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         g_variant_new("(sa{sv}as)", kItemInterface, &changed, nullptr));
  }

  void menu_item_changed(std::int32_t dbus_id) {
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    // Only properties of one existing entry change here, so hosts get its new values and not a
    // LayoutUpdated signal. The null below stands for an empty list of removed properties.
    g_variant_builder_add(&updated, "(i@a{sv})", dbus_id, menu.properties(dbus_id, {}));
    emit(kMenuPath, kMenuInterface, "ItemsPropertiesUpdated",
         g_variant_new("(a(ia{sv})a(ias))", &updated, nullptr));
  }

  // Answers both the host's reads and item_properties_changed. The last return yields a string, so
  // a new property of any other type needs its own line above it, or the reply would not match the
  // type in kItemXml.
  GVariant* item_property(std::string_view name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(options.id.c_str());
    if (name == "Title") return g_variant_new_string(title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return pixmaps(icon);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip.c_str(), "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click activates
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    if (name == "XAyatanaLabel") return g_variant_new_string(title.c_str());
    if (name == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
    // IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName,
    // XAyatanaLabelGuide: not used.
    return g_variant_new_string("");
  }

  // Returns null for an unknown name, which menu_get turns into a D-Bus error.
  GVariant* menu_property(std::string_view name) const {
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }

  // -- calls from the host

  void item_call(const char* method, GVariant* params, GDBusMethodInvocation* inv) {
    gint32 x = 0, y = 0;
    const std::string_view m(method);
    // Only these three methods carry two integers. Scroll has an integer and a string, so
    // unpacking it with "(ii)" would be a type error; it is answered below and otherwise ignored.
    if (m == "Activate" || m == "SecondaryActivate" || m == "ContextMenu") g_variant_get(params, "(ii)", &x, &y);
    g_dbus_method_invocation_return_value(inv, nullptr);
    // Answer first, then act: the handler may take a while or end the app.
    if (m == "Activate" && options.on_activate) options.on_activate(x, y);
    if (m == "ContextMenu" && options.on_context_menu) options.on_context_menu(x, y);
  }

  void menu_call(const char* method, GVariant* params, GDBusMethodInvocation* inv) {
    const std::string_view m(method);
    if (m == "GetLayout") {
      gint32 parent = 0, depth = -1;
      GVariant* names_v = nullptr;
      // "@as" hands over a reference of our own, which is dropped once the names are copied.
      g_variant_get(params, "(ii@as)", &parent, &depth, &names_v);
      const auto names = strings_of(names_v);
      g_variant_unref(names_v);
      // The id is checked before layout() is called, and the caller gets an UnknownId error
      // instead of an empty tree.
      if (!menu.exists(parent)) return unknown_id(inv, parent);
      g_dbus_method_invocation_return_value(
          inv, g_variant_new("(u@(ia{sv}av))", menu.revision(), menu.layout(parent, depth, names)));
      return;
    }
    if (m == "GetGroupProperties") {
      GVariant* ids_v = nullptr;
      GVariant* names_v = nullptr;
      g_variant_get(params, "(@ai@as)", &ids_v, &names_v);
      const auto names = strings_of(names_v);
      std::vector<std::int32_t> ids;
      gsize n = 0;
      const auto* raw = static_cast<const gint32*>(g_variant_get_fixed_array(ids_v, &n, sizeof(gint32)));
      // raw points into ids_v, so the ids are copied before that variant is released.
      ids.assign(raw, raw + n);
      g_variant_unref(ids_v);
      g_variant_unref(names_v);
      // An empty request means all entries. Ids run from 0, the root, up to and including size():
      // a menu of 3 entries gives 0, 1, 2 and 3.
      if (ids.empty())
        for (std::int32_t i = 0; i <= static_cast<std::int32_t>(menu.size()); ++i) ids.push_back(i);
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
      // Unknown ids are left out of the answer and do not fail the call, so one stale id cannot
      // cost the host the other entries.
      for (std::int32_t id : ids)
        if (menu.exists(id)) g_variant_builder_add(&b, "(i@a{sv})", id, menu.properties(id, names));
      g_dbus_method_invocation_return_value(inv, g_variant_new("(a(ia{sv}))", &b));
      return;
    }
    if (m == "GetProperty") {
      gint32 id = 0;
      const gchar* name = nullptr;
      g_variant_get(params, "(i&s)", &id, &name);
      if (!menu.exists(id)) return unknown_id(inv, id);
      // properties() gives a floating variant, so it is sunk to own it during the lookup. The
      // value found has its own reference and outlives props.
      GVariant* props = g_variant_ref_sink(menu.properties(id, {name}));
      GVariant* value = g_variant_lookup_value(props, name, nullptr);
      g_variant_unref(props);
      if (!value) {
        g_dbus_method_invocation_return_dbus_error(inv, "com.canonical.dbusmenu.Error.UnknownProperty",
                                                   "The item has no such property.");
        return;
      }
      // The new variant takes its own reference to value, so ours is still released on the next
      // line.
      g_dbus_method_invocation_return_value(inv, g_variant_new("(@v)", g_variant_new_variant(value)));
      g_variant_unref(value);
      return;
    }
    if (m == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* data = nullptr;
      guint32 ts = 0;
      g_variant_get(params, "(i&s@vu)", &id, &event, &data, &ts);
      // The "&s" text belongs to the call's parameters, and answering gives the call away. The
      // copy keeps the text usable for the comparison after the answer.
      const std::string ev(event);
      g_variant_unref(data);
      if (!menu.exists(id)) return unknown_id(inv, id);
      g_dbus_method_invocation_return_value(inv, nullptr);
      // Other events, such as hovering, are acknowledged and have no effect.
      if (ev == "clicked") clicked(id);
      return;
    }
    if (m == "EventGroup") {
      GVariantIter* it = nullptr;
      g_variant_get(params, "(a(isvu))", &it);
      // Clicks are gathered first and run only after the answer, so no handler runs while the
      // host's events are still being read. If the host sends a click on 2, a click on 99 and a
      // hover on 3, and 99 does not exist, the answer lists 99 and only 2 is clicked.
      std::vector<std::int32_t> clicks;
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* data = nullptr;
      guint32 ts = 0;
      while (g_variant_iter_next(it, "(i&s@vu)", &id, &event, &data, &ts)) {
        if (!menu.exists(id))
          g_variant_builder_add(&errors, "i", id);
        else if (std::string_view(event) == "clicked")
          clicks.push_back(id);
        // "@v" gives a new reference on each round, so it is dropped inside the loop.
        g_variant_unref(data);
      }
      g_variant_iter_free(it);
      g_dbus_method_invocation_return_value(inv, g_variant_new("(ai)", &errors));
      for (std::int32_t c : clicks) clicked(c);
      return;
    }
    if (m == "AboutToShow") {
      gint32 id = 0;
      g_variant_get(params, "(i)", &id);
      if (!menu.exists(id)) return unknown_id(inv, id);
      // FALSE tells the host that it need not fetch the menu again: the setters announce each
      // change when it happens.
      g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", FALSE));
      return;
    }
    if (m == "AboutToShowGroup") {
      GVariantIter* it = nullptr;
      g_variant_get(params, "(ai)", &it);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 id = 0;
      while (g_variant_iter_next(it, "i", &id))
        if (!menu.exists(id)) g_variant_builder_add(&errors, "i", id);
      g_variant_iter_free(it);
      // The first list is empty because no entry needs an update, as in AboutToShow; the second
      // names the ids that do not exist.
      g_dbus_method_invocation_return_value(inv, g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &errors));
      return;
    }
    g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.UnknownMethod", "No such method.");
  }

  static void unknown_id(GDBusMethodInvocation* inv, std::int32_t id) {
    const std::string text = "No menu item with id " + std::to_string(id) + ".";
    g_dbus_method_invocation_return_dbus_error(inv, "com.canonical.dbusmenu.Error.UnknownId", text.c_str());
  }

  // A click on a disabled entry or a separator does nothing: the host should not have sent it.
  void clicked(std::int32_t dbus_id) {
    // Looked up at the moment of the click, because in an EventGroup an earlier click's handler
    // may already have disabled this entry.
    const MenuItem* item = menu.at(dbus_id);
    if (!item || item->separator || !item->enabled || !options.on_menu) return;
    const std::string id = item->id;  // the handler may change the menu
    options.on_menu(id);
  }

  // -- the watcher

  void register_with_watcher() {
    // Cleared first, so that registered() stays false until this watcher has answered, even if an
    // earlier one had accepted the item.
    registered = false;
    g_dbus_connection_call(conn.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           cancel.get(), &Impl::on_registered, this);
  }

  static void on_registered(GObject* source, GAsyncResult* res, gpointer data) {
    ErrorOut err;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, err.out());
    // The content of the reply does not matter; that one came at all is what counts as acceptance.
    if (reply) g_variant_unref(reply);
    if (err.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the item is gone; `data` may be too
    auto* self = static_cast<Impl*>(data);
    self->registered = reply != nullptr;
    if (err) g_warning("menu-bar item: the watcher refused the registration: %s", err.message().c_str());
  }

  // Runs when a watcher is already there at the start and again after each restart of it. A new
  // watcher knows nothing of earlier registrations, so each time a full registration follows.
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    static_cast<Impl*>(data)->register_with_watcher();
  }

  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Impl*>(data)->registered = false;
  }
};

namespace {

// GLib calls the two method handlers below from C code, through which a C++ exception must not
// unwind.
template <class F>
void guarded(GDBusMethodInvocation* inv, F&& f) {
  try {
    f();
  } catch (...) {
    // Nothing may escape into the main loop. A call answered before the failure stays answered;
    // the handlers answer before they run app code, so `inv` is only used when still unanswered.
    (void)inv;
  }
}

// data is the Impl pointer that create gave when it registered the object. The same holds for the
// three functions after this one.
void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
  guarded(inv, [&] { static_cast<Tray::Impl*>(data)->item_call(method, params, inv); });
}

GVariant* item_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                   gpointer data) {
  return static_cast<Tray::Impl*>(data)->item_property(name);
}

void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
  guarded(inv, [&] { static_cast<Tray::Impl*>(data)->menu_call(method, params, inv); });
}

GVariant* menu_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
                   gpointer data) {
  GVariant* v = static_cast<Tray::Impl*>(data)->menu_property(name);
  // GDBus expects an error to be set whenever a getter returns null.
  if (!v) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  return v;
}

// The null entry is the property setter: every property in both XML texts is read-only, so there
// is nothing to write.
const GDBusInterfaceVTable kItemVTable = {item_method, item_get, nullptr, {}};
const GDBusInterfaceVTable kMenuVTable = {menu_method, menu_get, nullptr, {}};

}  // namespace

Tray::Created Tray::create(TrayOptions options) {
  // The Impl exists from the first step on, so each early return below destroys it, and its
  // destructor undoes exactly what had been done.
  auto impl = std::make_unique<Impl>(std::move(options));
  std::string error;
  // Done before anything touches the bus, so a bad icon fails without the item ever showing up
  // there.
  if (!decode_icon(impl->options.icon_png, impl->options.icon_is_template, impl->options.template_tint,
                   impl->icon, error))
    return {nullptr, error};

  ErrorOut err;
  impl->conn.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  if (!impl->conn) return {nullptr, "no session bus for the menu-bar item: " + err.message()};

  impl->item_info.reset(g_dbus_node_info_new_for_xml(kItemXml, err.out()));
  if (!impl->item_info) return {nullptr, "menu-bar item interface: " + err.message()};
  impl->menu_info.reset(g_dbus_node_info_new_for_xml(kMenuXml, err.out()));
  if (!impl->menu_info) return {nullptr, "menu-bar menu interface: " + err.message()};

  // Both objects are exported before the name is requested, so a host that finds the name can read
  // the item and its menu at once.
  impl->item_reg = g_dbus_connection_register_object(impl->conn.get(), kItemPath, impl->item_info->interfaces[0],
                                                     &kItemVTable, impl.get(), nullptr, err.out());
  if (!impl->item_reg) return {nullptr, "could not export the menu-bar item: " + err.message()};
  impl->menu_reg = g_dbus_connection_register_object(impl->conn.get(), kMenuPath, impl->menu_info->interfaces[0],
                                                     &kMenuVTable, impl.get(), nullptr, err.out());
  if (!impl->menu_reg) return {nullptr, "could not export the menu-bar menu: " + err.message()};

  // A bus name of our own, as StatusNotifierItem hosts expect: org.kde.StatusNotifierItem-<pid>-<n>.
  impl->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                   std::to_string(++g_instances);
  GVariant* reply = g_dbus_connection_call_sync(
      impl->conn.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", impl->bus_name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, err.out());
  if (!reply) return {nullptr, "could not take the menu-bar item's bus name: " + err.message()};
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer != 1 /* PRIMARY_OWNER */) return {nullptr, "the menu-bar item's bus name " + impl->bus_name + " is taken"};
  impl->name_owned = true;

  // Register now if a watcher runs, and again whenever one (re)appears.
  impl->watch = g_bus_watch_name_on_connection(impl->conn.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &Impl::on_watcher_appeared, &Impl::on_watcher_vanished,
                                               impl.get(), nullptr);
  // Moving the unique_ptr leaves the Impl at its address, so the raw pointers given to GDBus above
  // stay valid.
  return {std::unique_ptr<Tray>(new Tray(std::move(impl))), {}};
}

Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tray::~Tray() = default;

void Tray::set_title(std::string_view title) {
  // An unchanged title sends nothing, so callers may set it as often as they like without waking
  // the panel.
  if (impl_->title == title) return;
  impl_->title = std::string(title);
  // The same text is both title and label, and each has its own signal. PropertiesChanged follows
  // for hosts that cache properties and do not read them again on those signals.
  impl_->emit(kItemPath, kItemInterface, "NewTitle", nullptr);
  impl_->emit(kItemPath, kItemInterface, "XAyatanaNewLabel", g_variant_new("(ss)", impl_->title.c_str(), ""));
  impl_->item_properties_changed({"Title", "XAyatanaLabel"});
}

void Tray::set_tooltip(std::string_view tooltip) {
  if (impl_->tooltip == tooltip) return;
  // Stored before the signals go out, since the changed property is read back from this field.
  impl_->tooltip = std::string(tooltip);
  impl_->emit(kItemPath, kItemInterface, "NewToolTip", nullptr);
  impl_->item_properties_changed({"ToolTip"});
}

// The result says only whether the id exists. Hosts are told just when set_text returns true, and
// the call still returns true when it does not.
bool Tray::set_item_text(std::string_view id, std::string_view text) {
  const auto dbus_id = impl_->menu.find(id);
  if (!dbus_id) return false;
  if (impl_->menu.set_text(*dbus_id, std::string(text))) impl_->menu_item_changed(*dbus_id);
  return true;
}

bool Tray::set_item_enabled(std::string_view id, bool enabled) {
  const auto dbus_id = impl_->menu.find(id);
  if (!dbus_id) return false;
  if (impl_->menu.set_enabled(*dbus_id, enabled)) impl_->menu_item_changed(*dbus_id);
  return true;
}

const std::string& Tray::bus_name() const { return impl_->bus_name; }
bool Tray::registered() const { return impl_->registered; }

}  // namespace vantle::framework::tray
