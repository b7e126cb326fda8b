// The menu-bar item as a tray host sees it, over a real session bus (run inside dbus-run-session):
// the item's properties, the exported menu, the left click, a chosen entry, the title, and the
// registration with a StatusNotifierWatcher.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "framework/tray/tests/tray_test_support.h"
#include "framework/tray/tray.h"

namespace vantle::framework::tray {
namespace {

// ---- a tray host on its own connection ---------------------------------------------------------

using tray_test::call;
using tray_test::CallResult;
using tray_test::print;
using tray_test::spin_until;
using tray_test::Variant;

// Lets already queued messages arrive: a round trip to the bus daemon from the item's side and ours.
void settle(GDBusConnection* conn) {
  (void)call(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping", nullptr);
  // This is the process-wide shared session connection, not `conn`; the flush blocks until its
  // queued outgoing messages are written.
  g_dbus_connection_flush_sync(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr), nullptr, nullptr);
  (void)call(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping", nullptr);
  // Dispatches what is ready without blocking, so signal and method callbacks run before this
  // returns.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// A received signal copied into plain strings, so it outlives the callback. `args` is the printed
// parameter tuple, for example "('24:59', '')".
struct Signal {
  std::string path;
  std::string iface;
  std::string name;
  std::string args;
};

// Plays the panel's side on a private connection, so its calls to the item cross the bus although
// both live in one process. Signals are recorded only while the main loop runs, which is why the
// tests spin or settle before reading them.
class Host {
 public:
  Host() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // g_bus_get_sync would hand back the shared connection, so a new one is opened by address. The
    // message-bus flag makes GDBus do the initial handshake that gives it a unique name.
    conn_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    // The null filters match signals from whichever sender, interface and path, so the list also
    // holds the bus daemon's own; tests pick theirs out with signals_named().
    sub_ = g_dbus_connection_signal_subscribe(
        conn_, nullptr, nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* path, const gchar* iface, const gchar* name,
           GVariant* params, gpointer data) {
          // The parameters belong to GDBus and are only borrowed here, so they are printed to text
          // at once.
          static_cast<Host*>(data)->signals.push_back({path, iface, name, print(params)});
        },
        this, nullptr);
  }
  ~Host() {
    // The subscription carries a raw `this`, so it goes before the connection and the object do.
    g_dbus_connection_signal_unsubscribe(conn_, sub_);
    g_dbus_connection_close_sync(conn_, nullptr, nullptr);
    g_object_unref(conn_);
  }
  // A copy would release the same subscription and connection twice.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  GDBusConnection* conn() const { return conn_; }

  // Goes through org.freedesktop.DBus.Properties; a failed read marks the test as failed and
  // yields an empty Variant.
  Variant item_property(const std::string& dest, const char* name) {
    return tray_test::item_property(conn_, dest, Tray::kItemPath, name);
  }

  // `params` may be a floating tuple, which the call consumes. Failures come back in the result's
  // `error`, so a test can expect one.
  CallResult item(const std::string& dest, const char* method, GVariant* params) {
    return call(conn_, dest, Tray::kItemPath, "org.kde.StatusNotifierItem", method, params);
  }
  CallResult menu(const std::string& dest, const char* method, GVariant* params) {
    return call(conn_, dest, Tray::kMenuPath, "com.canonical.dbusmenu", method, params);
  }

  // Returns copies in order of arrival, so the result stays fixed while the loop runs on and
  // `signals` grows.
  std::vector<Signal> signals_named(std::string_view name) const {
    std::vector<Signal> out;
    for (const Signal& s : signals)
      if (s.name == name) out.push_back(s);
    return out;
  }

  std::vector<Signal> signals;

 private:
  GDBusConnection* conn_ = nullptr;
  guint sub_ = 0;
};

// A StatusNotifierWatcher as a desktop panel runs it.
class Watcher {
 public:
  // The object is exported before the name is requested, so an item that reacts to the name
  // appearing finds a method to call. The constructor then runs the loop, because ownership is
  // reported through a callback. `conn` is borrowed and must outlive the watcher.
  explicit Watcher(GDBusConnection* conn) : conn_(conn) {
    static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    </interface></node>)";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    // The handler converts to a plain function pointer and so captures nothing; the watcher
    // arrives through the user data given at registration.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
           GDBusMethodInvocation* inv, gpointer data) {
          const gchar* service = nullptr;
          // "&s" borrows the string from `params`, so it is not freed here and the list stores a
          // copy.
          g_variant_get(params, "(&s)", &service);
          static_cast<Watcher*>(data)->registrations.emplace_back(service);
          (void)sender;
          (void)method;
          // A null value sends an empty reply. It also consumes the invocation; without it the
          // caller would wait until its timeout.
          g_dbus_method_invocation_return_value(inv, nullptr);
        },
        nullptr, nullptr, {}};
    reg_ = g_dbus_connection_register_object(conn_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this,
                                             nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(conn_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                          [](GDBusConnection*, const gchar*, gpointer d) {
                                            static_cast<Watcher*>(d)->owned = true;
                                          },
                                          nullptr, this, nullptr);
    // Returning only after this lets a test treat a constructed watcher as a running panel.
    spin_until([&] { return owned; });
  }
  ~Watcher() {
    // The name is given up first, which is what tells an item that the watcher has gone; the
    // object behind it follows. Settling at the end dispatches messages already on their way.
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(conn_, reg_);
    g_dbus_node_info_unref(info_);
    settle(conn_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Service names in order of arrival, repeats included, so a test can tell one registration from
  // two.
  std::vector<std::string> registrations;
  // Set from the name-acquired callback and not cleared on loss, since no name-lost handler is
  // installed.
  bool owned = false;

 private:
  GDBusConnection* conn_;
  GDBusNodeInfo* info_ = nullptr;
  guint reg_ = 0;
  guint owner_ = 0;
};

// ---- the item under test --------------------------------------------------------------------------

struct Clicks {
  // Coordinates as (x, y), in the order the handler received them.
  std::vector<std::pair<int, int>> activations;
  std::vector<std::pair<int, int>> context_menus;
  // The app's ids such as "quit", not the dbusmenu numbers.
  std::vector<std::string> chosen;
};

// The handlers keep a reference to `clicks`, so it must outlive the tray built from these options.
TrayOptions vantle_options(Clicks& clicks) {
  TrayOptions o;
  o.id = "vantle";
  auto icon = builtin_icon_png();
  o.icon_png.assign(icon.begin(), icon.end());
  // The pixmap test relies on this: it expects the tinted light colour instead of the source's
  // black.
  o.icon_is_template = true;
  o.tooltip = "Vantle";
  // The order fixes the dbusmenu ids the tests use: 1 show, 2 separator, 3 toggle, 4 stop, 5
  // separator, 6 quit.
  o.items = {MenuItem::item("show", "Show Vantle"),
             MenuItem::make_separator(),
             MenuItem::item("toggle", "Pause", false),
             MenuItem::item("stop", "Stop", false),
             MenuItem::make_separator(),
             MenuItem::item("quit", "Quit Vantle", true, "CmdOrCtrl+Q")};
  o.on_activate = [&clicks](int x, int y) { clicks.activations.emplace_back(x, y); };
  o.on_menu = [&clicks](const std::string& id) { clicks.chosen.push_back(id); };
  o.on_context_menu = [&clicks](int x, int y) { clicks.context_menus.emplace_back(x, y); };
  return o;
}

// Gives every test a fresh item and a fresh host. Both sides run on the same main loop, so a test
// makes progress only inside call(), spin_until() or settle().
class TrayOverDBus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Tray::create(vantle_options(clicks));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use `tray`
    // without checking it.
    ASSERT_TRUE(created.tray) << created.error;
    tray = std::move(created.tray);
    name = tray->bus_name();
    // Dispatches messages left over from creating the item before the test body starts.
    settle(host.conn());
  }

  // Declared before `tray` and therefore destroyed after it, which keeps the reference held by the
  // handlers valid.
  Clicks clicks;
  Host host;
  std::unique_ptr<Tray> tray;
  std::string name;
};

TEST_F(TrayOverDBus, ShowsTheIconTooltipAndNoTitleAtStart) {
  EXPECT_EQ(print(host.item_property(name, "Id").get()), "'vantle'");
  EXPECT_EQ(print(host.item_property(name, "Category").get()), "'ApplicationStatus'");
  EXPECT_EQ(print(host.item_property(name, "Status").get()), "'Active'");
  EXPECT_EQ(print(host.item_property(name, "Title").get()), "''");
  EXPECT_EQ(print(host.item_property(name, "XAyatanaLabel").get()), "''");
  // A left click is an activation, not a menu: ItemIsMenu false, the menu exported separately.
  EXPECT_EQ(print(host.item_property(name, "ItemIsMenu").get()), "false");
  Variant menu = host.item_property(name, "Menu");
  ASSERT_TRUE(menu);
  // The type matters as well as the text: ClickingPanel accepts only an object path and treats a
  // plain string as no menu.
  EXPECT_STREQ(g_variant_get_type_string(menu.get()), "o");
  EXPECT_STREQ(g_variant_get_string(menu.get(), nullptr), "/MenuBar");
  Variant tooltip = host.item_property(name, "ToolTip");
  ASSERT_TRUE(tooltip);
  const gchar* tip_title = nullptr;
  // Child 2 of the tooltip structure is its title; "&s" borrows it, so `tooltip` has to stay alive
  // while it is read.
  g_variant_get_child(tooltip.get(), 2, "&s", &tip_title);
  EXPECT_STREQ(tip_title, "Vantle");

  Variant pixmaps = host.item_property(name, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint32 w = 0, h = 0;
  GVariant* bytes = nullptr;
  // "@ay" returns a new reference to the byte array, released at the end of the test.
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  gsize n = 0;
  const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &n, 1));
  // Four bytes per pixel: 64 * 64 * 4 = 16384. The loop below steps by four and relies on this
  // exact length.
  ASSERT_EQ(n, 64u * 64u * 4u);
  // Counts of the 4096 pixels by alpha, which is the first byte of each. Partly transparent edge
  // pixels fall into neither count.
  std::size_t opaque = 0, clear = 0;
  for (gsize i = 0; i < n; i += 4) {
    if (argb[i] == 255) {
      ++opaque;
      // The template image is tinted for the panel: light, never the black of the source.
      EXPECT_EQ(argb[i + 1], 0xE6);
    }
    if (argb[i] == 0) ++clear;
  }
  EXPECT_GT(opaque, 200u);  // there is a shape …
  EXPECT_GT(clear, 1000u);  // … on transparency
  g_variant_unref(bytes);
}

// The menu of the menu-bar item as a tray host lays it out.
TEST_F(TrayOverDBus, ExportsTheMenuInOrderWithStatesSeparatorsAndShortcut) {
  // Arguments are the parent (0, the root), the depth (-1, no limit) and the property names, where
  // an empty list asks for all of them.
  CallResult r = host.menu(name, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_EQ(r.error, "");
  guint32 revision = 0;
  GVariant* layout = nullptr;
  g_variant_get(r.value.get(), "(u@(ia{sv}av))", &revision, &layout);
  // "@" gave a new reference; `owned` releases it, also when an ASSERT leaves the test early.
  // `layout` stays usable as a plain pointer until then.
  Variant owned(layout);
  GVariant* children = g_variant_get_child_value(layout, 2);
  ASSERT_EQ(g_variant_n_children(children), 6u);

  // A null label marks a separator, for which neither the label nor the enabled state is checked.
  struct Expected {
    const char* type;
    const char* label;
    bool enabled;
    const char* shortcut;  // printed, or nullptr for none
  };
  const Expected expected[] = {
      {"standard", "Show Vantle", true, nullptr}, {"separator", nullptr, true, nullptr},
      {"standard", "Pause", false, nullptr},      {"standard", "Stop", false, nullptr},
      {"separator", nullptr, true, nullptr},      {"standard", "Quit Vantle", true, "[['Control', 'q']]"},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    GVariant* boxed = g_variant_get_child_value(children, i);
    // The children are an array of variants, so each element is unwrapped once to reach its (id,
    // properties, children) tuple.
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    props = g_variant_get_child_value(child, 1);
    EXPECT_GT(id, 0);
    // dbusmenu lets a property with its default value be left out. g_variant_lookup leaves the
    // variable alone when the key is missing, so the default is set beforehand; `enabled` below
    // works the same way.
    const gchar* type = "standard";
    g_variant_lookup(props, "type", "&s", &type);
    EXPECT_STREQ(type, expected[i].type);
    if (expected[i].label) {
      const gchar* label = nullptr;
      ASSERT_TRUE(g_variant_lookup(props, "label", "&s", &label));
      EXPECT_STREQ(label, expected[i].label);
      gboolean enabled = TRUE;
      g_variant_lookup(props, "enabled", "b", &enabled);
      EXPECT_EQ(static_cast<bool>(enabled), expected[i].enabled);
    }
    // Returns null when the key is missing and otherwise a new reference, hence the guarded unref.
    GVariant* shortcut = g_variant_lookup_value(props, "shortcut", nullptr);
    if (expected[i].shortcut) {
      ASSERT_TRUE(shortcut);
      EXPECT_EQ(print(shortcut), expected[i].shortcut);
    } else {
      EXPECT_EQ(shortcut, nullptr);
    }
    if (shortcut) g_variant_unref(shortcut);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);

  // The menu's own properties.
  CallResult version = call(host.conn(), name, Tray::kMenuPath, "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "com.canonical.dbusmenu", "Version"));
  ASSERT_EQ(version.error, "");
  // Get answers with a one-element tuple holding a variant, and GVariant text writes that with a
  // trailing comma.
  EXPECT_EQ(print(version.value.get()), "(<uint32 3>,)");
}

// A panel's left and right click on the icon, each with what it sends, where it lands in the item,
// and whether the panel ends up opening the menu.
TEST_F(TrayOverDBus, LeftClickReachesTheIconHandlerAndOpensNoMenu) {
  struct Case {
    const char* what;
    bool left;
    // The calls in order, as ClickingPanel writes them down. Its property reads are not listed
    // here; a failed one would show up in `errors`.
    std::vector<std::string> sent;
    std::vector<std::pair<int, int>> activations;
    int menus_opened;
  };
  const Case cases[] = {
      {"left click", true, {"Activate(812, 4)"}, {{812, 4}}, 0},
      {"right click", false, {"AboutToShow(0)", "GetLayout(0)", "Event(0, opened)"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigns into the existing object, because the tray's handlers refer to it; the second case
    // then starts from empty lists.
    clicks = {};
    // A new panel per case starts with empty lists and a zero count, and drops its signal
    // subscription when the case ends.
    tray_test::ClickingPanel panel(host.conn(), name);
    if (c.left)
      panel.left_click(812, 4);
    else
      panel.right_click(812, 4);
    // An item that asked for its menu by signal would do so around its reply to the click. Waiting
    // here lets such a signal raise `menus_opened` before the checks, so the 0 for the left click
    // means something.
    panel.settle();
    EXPECT_EQ(panel.errors, std::vector<std::string>{});
    EXPECT_EQ(panel.sent, c.sent);
    EXPECT_EQ(clicks.activations, c.activations);
    // For the right click all three calls belong to one opening, so the count is 1 while `sent`
    // has three entries.
    EXPECT_EQ(panel.menus_opened, c.menus_opened);
    // The panel shows the menu itself: the item is never asked to, and opening it chooses nothing.
    EXPECT_TRUE(clicks.context_menus.empty());
    EXPECT_TRUE(clicks.chosen.empty());
  }
}

// Calls ContextMenu directly, the way a host that draws no menu itself would, and expects the
// click to land in the context-menu handler alone.
TEST_F(TrayOverDBus, RightClickOnAHostWithoutMenusAsksTheItem) {
  CallResult r = host.item(name, "ContextMenu", g_variant_new("(ii)", 10, 20));
  ASSERT_EQ(r.error, "");
  // No spin is needed: by the time the reply is back, the handler has already run. ASSERT guards
  // the index on the next line.
  ASSERT_EQ(clicks.context_menus.size(), 1u);
  EXPECT_EQ(clicks.context_menus[0], std::make_pair(10, 20));
  EXPECT_TRUE(clicks.activations.empty());
}

TEST_F(TrayOverDBus, ChoosingAnEntryReachesTheMenuHandlerWithItsId) {
  // Ids as laid out: 1 show, 2 separator, 3 toggle, 4 stop, 5 separator, 6 quit.
  auto event = [&](gint32 id, const char* what) {
    // Arguments are the item id, the event name, a data variant and a timestamp; the zeros are
    // fillers for the last two.
    return host.menu(name, "Event", g_variant_new("(isvu)", id, what, g_variant_new_int32(0), 0u));
  };
  // Five events, one choice: only "clicked" on an enabled, real entry reaches the handler. A
  // disabled entry and a separator are ignored without an error, while an id outside the menu is
  // answered with one.
  EXPECT_EQ(event(6, "clicked").error, "");
  EXPECT_EQ(event(1, "hovered").error, "");   // not a choice
  EXPECT_EQ(event(3, "clicked").error, "");   // "Pause" is disabled at start
  EXPECT_EQ(event(2, "clicked").error, "");   // a separator
  EXPECT_NE(event(42, "clicked").error, "");  // no such entry
  EXPECT_EQ(clicks.chosen, std::vector<std::string>{"quit"});

  // Id 3 was ignored a moment ago; after this the same click counts, so the state is looked at
  // when the event comes in.
  ASSERT_TRUE(tray->set_item_enabled("toggle", true));
  CallResult group = host.menu(name, "EventGroup",
                               g_variant_new_parsed("([(3, 'clicked', <0>, uint32 0), (99, 'clicked', <0>, "
                                                    "uint32 0)],)"));
  ASSERT_EQ(group.error, "");
  // The group call succeeds although one id is unknown: 99 is reported back, and the click on 3 is
  // still delivered.
  EXPECT_EQ(print(group.value.get()), "([99],)");
  EXPECT_EQ(clicks.chosen, (std::vector<std::string>{"quit", "toggle"}));
}

TEST_F(TrayOverDBus, TitleShowsBesideTheIcon) {
  tray->set_title("24:59");
  EXPECT_EQ(print(host.item_property(name, "XAyatanaLabel").get()), "'24:59'");
  EXPECT_EQ(print(host.item_property(name, "Title").get()), "'24:59'");
  // The property reads above can finish before the signals are dispatched, so both signals are
  // awaited.
  ASSERT_TRUE(spin_until([&] {
    return !host.signals_named("XAyatanaNewLabel").empty() && !host.signals_named("NewTitle").empty();
  }));
  // Gives a repeated signal time to arrive, so that the exact counts below would catch it.
  settle(host.conn());
  const auto labels = host.signals_named("XAyatanaNewLabel");
  ASSERT_EQ(labels.size(), 1u);
  // The new text comes first; the second argument is empty.
  EXPECT_EQ(labels[0].args, "('24:59', '')");
  EXPECT_EQ(host.signals_named("NewTitle").size(), 1u);

  tray->set_title("");
  EXPECT_EQ(print(host.item_property(name, "XAyatanaLabel").get()), "''");
}

// Three calls change something and must give three updates; the two with an unknown id return
// false and must give none.
TEST_F(TrayOverDBus, ChangedEntriesReachTheHost) {
  EXPECT_TRUE(tray->set_item_text("toggle", "Resume"));
  EXPECT_TRUE(tray->set_item_enabled("toggle", true));
  EXPECT_TRUE(tray->set_item_enabled("stop", true));
  EXPECT_FALSE(tray->set_item_text("nope", "x"));
  EXPECT_FALSE(tray->set_item_enabled("nope", true));
  // Waits for at least three, then settles and requires exactly three. Waiting for equality alone
  // would miss a surplus update that arrives later.
  ASSERT_TRUE(spin_until([&] { return host.signals_named("ItemsPropertiesUpdated").size() >= 3; }));
  settle(host.conn());
  const auto updates = host.signals_named("ItemsPropertiesUpdated");
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_NE(updates[0].args.find("'label': <'Resume'>"), std::string::npos) << updates[0].args;
  // Updates keep the order of the changes, so the third is about "stop", which has id 4.
  EXPECT_NE(updates[2].args.find("(4, {"), std::string::npos) << updates[2].args;

  // Asks for two entries and two properties in one call; the reply shows "enabled" even where it
  // is true.
  CallResult r = host.menu(name, "GetGroupProperties",
                           g_variant_new_parsed("([3, 4], ['label', 'enabled'])"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(print(r.value.get()),
            "([(3, {'label': <'Resume'>, 'enabled': <true>}), (4, {'label': <'Stop'>, 'enabled': <true>})],)");
}

TEST(TrayRegistration, RegistersWithARunningWatcherAndAgainWhenAWatcherReturns) {
  Host host;
  Clicks clicks;
  // Built in place because a Watcher can be neither copied nor moved. The optional lets the test
  // destroy it and start another on the same connection.
  std::optional<Watcher> watcher(std::in_place, host.conn());
  auto created = Tray::create(vantle_options(clicks));
  ASSERT_TRUE(created.tray) << created.error;
  const std::string name = created.tray->bus_name();
  ASSERT_TRUE(spin_until([&] { return !watcher->registrations.empty(); }));
  EXPECT_EQ(watcher->registrations, std::vector<std::string>{name});
  // Awaited separately: the watcher records the call before its reply has travelled back to the
  // item.
  EXPECT_TRUE(spin_until([&] { return created.tray->registered(); }));

  // The panel restarts: its watcher goes away and comes back; the item registers again.
  watcher.reset();
  // Must be seen as false first; otherwise the later wait for true could pass on the old
  // registration.
  EXPECT_TRUE(spin_until([&] { return !created.tray->registered(); }));
  watcher.emplace(host.conn());
  ASSERT_TRUE(spin_until([&] { return !watcher->registrations.empty(); }));
  // This watcher is a new object with an empty list, so the name in it can only come from a second
  // registration, under the same bus name as before.
  EXPECT_EQ(watcher->registrations, std::vector<std::string>{name});
  EXPECT_TRUE(spin_until([&] { return created.tray->registered(); }));
}

TEST(TrayRegistration, RegistersWhenTheWatcherStartsAfterTheItem) {
  Host host;
  Clicks clicks;
  auto created = Tray::create(vantle_options(clicks));
  ASSERT_TRUE(created.tray) << created.error;
  settle(host.conn());
  // Creation succeeds without a watcher; the item just stays unregistered until one appears.
  EXPECT_FALSE(created.tray->registered());
  Watcher watcher(host.conn());
  ASSERT_TRUE(spin_until([&] { return !watcher.registrations.empty(); }));
  // One entry is expected, so the item registers once for this watcher and does not repeat the
  // call.
  EXPECT_EQ(watcher.registrations, std::vector<std::string>{created.tray->bus_name()});
}

TEST(TrayCreation, RefusesAnIconThatIsNotAnImage) {
  Clicks clicks;
  TrayOptions o = vantle_options(clicks);
  // Starts with the first four bytes of the PNG signature but breaks off there, so checking just
  // those would let it through.
  o.icon_png = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  auto created = Tray::create(std::move(o));
  EXPECT_FALSE(created.tray);
  // The caller gets no tray and a reason that says which input was at fault.
  EXPECT_NE(created.error.find("menu-bar icon"), std::string::npos) << created.error;
}

TEST(TrayCreation, OneItemPerProcessEachWithABusNameOfItsOwn) {
  Clicks clicks;
  std::string first_name;
  {
    // The inner scope ends this item's life before the third is created.
    auto a = Tray::create(vantle_options(clicks));
    ASSERT_TRUE(a.tray) << a.error;
    // Copied out, since the tray is gone when the names are compared.
    first_name = a.tray->bus_name();
    EXPECT_TRUE(first_name.starts_with("org.kde.StatusNotifierItem-"));
    // A second item while the first lives would share its object paths: refused with a reason.
    auto b = Tray::create(vantle_options(clicks));
    EXPECT_FALSE(b.tray);
    EXPECT_NE(b.error, "");
  }
  auto c = Tray::create(vantle_options(clicks));
  ASSERT_TRUE(c.tray) << c.error;
  // Creating an item works again once the first is destroyed, but under a new name: names are not
  // reused within the process.
  EXPECT_NE(c.tray->bus_name(), first_name);
}

}  // namespace
}  // namespace vantle::framework::tray

// A main of its own is needed to check for a bus before any test runs.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Without this variable GDBus may look for a session bus elsewhere, such as the user's real one.
  // The check comes before RUN_ALL_TESTS, so merely listing the tests needs the bus as well.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    std::fprintf(stderr, "run inside dbus-run-session\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
