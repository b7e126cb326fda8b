// The real vantle-desktop's menu-bar item as a desktop panel sees it: this test owns the
// StatusNotifierWatcher on a private session bus (run under tests/with-display.sh), starts the
// program, waits for its item to register, then reads and clicks it over D-Bus.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "framework/tray/tests/tray_test_support.h"

namespace {

using vantle::tray_test::call;
using vantle::tray_test::CallResult;
using vantle::tray_test::print;
using vantle::tray_test::spin_until;
using vantle::tray_test::Variant;

// The panel's side: the watcher the item registers with.
class Panel {
 public:
  // Puts the watcher on the bus in a fixed order: connect, export the object, then claim the name.
  // Claiming the name last means that a program which sees the name can already call the object
  // behind it.
  Panel() {
    conn_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    static const char* xml = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
      <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
    </interface></node>)xml";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
           GDBusMethodInvocation* inv, gpointer data) {
          // The user data is the Panel given at registration, which is how these captureless
          // callbacks reach its state.
          auto* self = static_cast<Panel*>(data);
          if (std::string_view(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            // "&s" borrows the string from params without a copy. Item holds std::string members,
            // so the text is copied before params goes away.
            g_variant_get(params, "(&s)", &service);
            self->items.push_back({service, sender});
          }
          // Both methods get an empty answer here, including RegisterStatusNotifierHost, which is
          // otherwise ignored. A call left unanswered would keep its caller waiting until the
          // timeout.
          g_dbus_method_invocation_return_value(inv, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
           gpointer data) -> GVariant* {
          auto* self = static_cast<Panel*>(data);
          // Says that a host is present, so an item that asks before showing itself finds one.
          if (std::string_view(name) == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
          if (std::string_view(name) == "ProtocolVersion") return g_variant_new_int32(0);
          // The one property left is RegisteredStatusNotifierItems, answered as a string array in
          // order of registration.
          GVariantBuilder b;
          g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
          for (const auto& i : self->items) g_variant_builder_add(&b, "s", i.service.c_str());
          return g_variant_builder_end(&b);
        },
        nullptr,
        {}};
    g_dbus_connection_register_object(conn_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    // The acquired callback is delivered through the main loop, so owned can turn true only while
    // the wait below runs it.
    g_bus_own_name_on_connection(conn_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 [](GDBusConnection*, const gchar*, gpointer d) { static_cast<Panel*>(d)->owned = true; },
                                 nullptr, this, nullptr);
    spin_until([&] { return owned; });
  }

  GDBusConnection* conn() const { return conn_; }

  // The service is the text the item passed when registering; the sender is the bus name of the
  // connection that made the call.
  struct Item {
    std::string service;
    std::string sender;
  };
  std::vector<Item> items;
  bool owned = false;

 private:
  GDBusConnection* conn_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
};

// Made on first use and never deleted, because the registered object and the name callback keep a
// raw pointer to it.
Panel& panel() {
  static Panel* p = new Panel();  // lives as long as the test program, like a desktop's panel
  return *p;
}

// One run of the program under test.
class RunningApp {
 public:
  RunningApp() {
    // Items from earlier runs are never removed from the list, so a new registration shows only as
    // growth: with 2 known items, the wait below is for a third.
    const std::size_t known = panel().items.size();
    gchar* argv[] = {const_cast<gchar*>(VANTLE_DESKTOP), nullptr};
    GError* err = nullptr;
    // The child must not be reaped by GLib's spawn code, or the child watch below could not
    // collect its exit status. On failure pid_ stays 0, the destructor then does nothing, and
    // service() stays empty.
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &err)) {
      ADD_FAILURE() << "could not start " << VANTLE_DESKTOP << ": " << err->message;
      g_error_free(err);
      return;
    }
    // The watch keeps a raw pointer to this object and runs from the main loop, so ended_ and
    // status_ change only while something spins that loop.
    g_child_watch_add(
        pid_,
        [](GPid, gint status, gpointer data) {
          auto* self = static_cast<RunningApp*>(data);
          self->status_ = status;
          self->ended_ = true;
        },
        this);
    // An early exit ends the wait too, so a program that dies at start is noticed without waiting
    // for the full timeout.
    spin_until([&] { return panel().items.size() > known || ended_; });
    if (panel().items.size() > known) service_ = panel().items.back().service;
  }
  // Asks the program to end with SIGTERM and uses SIGKILL only if it has not ended within the
  // limit. Spinning until ended_ also lets the child watch fire while this object still exists.
  ~RunningApp() {
    if (pid_ && !ended_) {
      kill(pid_, SIGTERM);
      if (!spin_until([&] { return ended_; }, 10)) {
        kill(pid_, SIGKILL);
        spin_until([&] { return ended_; }, 10);
      }
    }
    if (pid_) g_spawn_close_pid(pid_);
  }
  // A copy would not be the object the child watch points to, and its destructor would signal the
  // same process a second time.
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  const std::string& service() const { return service_; }
  bool ended() const { return ended_; }
  int status() const { return status_; }

 private:
  GPid pid_ = 0;
  bool ended_ = false;
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS; it is -1 until the child watch
  // has fired.
  int status_ = -1;
  std::string service_;
};

Variant item_property(const std::string& service, const char* name) {
  return vantle::tray_test::item_property(panel().conn(), service, "/StatusNotifierItem", name);
}

std::string menu_path(const std::string& service) {
  Variant menu = item_property(service, "Menu");
  // Copied into the returned string before the variant that owns the text is freed; empty if the
  // property could not be read.
  return menu ? g_variant_get_string(menu.get(), nullptr) : "";
}

// The menu's entries as "id label enabled shortcut" lines, separators as "id -".
std::vector<std::string> menu_lines(const std::string& service, std::vector<int>* ids = nullptr) {
  // Asks for the layout from the root entry 0, at unlimited depth (-1), with an empty name list,
  // which means all properties.
  CallResult r = call(panel().conn(), service, menu_path(service).c_str(), "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  EXPECT_EQ(r.error, "");
  std::vector<std::string> lines;
  if (!r.value) return lines;
  // The reply holds a revision and then the layout; the layout holds an id, its properties and its
  // children, hence the indexes 1 and 2.
  Variant layout(g_variant_get_child_value(r.value.get(), 1));
  Variant children(g_variant_get_child_value(layout.get(), 2));
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    Variant boxed(g_variant_get_child_value(children.get(), i));
    Variant child(g_variant_get_variant(boxed.get()));
    gint32 id = 0;
    g_variant_get_child(child.get(), 0, "i", &id);
    // Separators are recorded too, before the early continue below, so ids[i] always belongs to
    // lines[i].
    if (ids) ids->push_back(id);
    Variant props(g_variant_get_child_value(child.get(), 1));
    // A dbusmenu item may leave out properties that have their default value. A lookup that finds
    // nothing leaves the variable alone, so these starting values serve as the defaults.
    const gchar* type = "standard";
    g_variant_lookup(props.get(), "type", "&s", &type);
    if (std::string_view(type) == "separator") {
      lines.push_back("-");
      continue;
    }
    const gchar* label = "";
    gboolean enabled = TRUE;
    g_variant_lookup(props.get(), "label", "&s", &label);
    g_variant_lookup(props.get(), "enabled", "b", &enabled);
    Variant shortcut(g_variant_lookup_value(props.get(), "shortcut", nullptr));
    lines.push_back(std::string(label) + (enabled ? " | enabled" : " | disabled") +
                    (shortcut ? " | " + print(shortcut.get()) : ""));
  }
  return lines;
}

TEST(MenuBarOfTheApp, ReadsAsAtStartAndTheIconHasNoTitle) {
  RunningApp app;
  ASSERT_FALSE(app.service().empty()) << "the program's menu-bar item never registered";
  EXPECT_EQ(menu_lines(app.service()), (std::vector<std::string>{
                                           "Show Vantle | enabled",
                                           "-",
                                           "Pause | disabled",
                                           "Stop | disabled",
                                           "-",
                                           "Quit Vantle | enabled | [['Control', 'q']]",
                                       }));
  EXPECT_EQ(print(item_property(app.service(), "Id").get()), "'vantle'");
  EXPECT_EQ(print(item_property(app.service(), "XAyatanaLabel").get()), "''");
  EXPECT_EQ(print(item_property(app.service(), "ItemIsMenu").get()), "false");
  Variant tooltip = item_property(app.service(), "ToolTip");
  ASSERT_TRUE(tooltip);
  // The tooltip is a tuple of icon name, icon pixmaps, title and text, so the title is child 2.
  Variant tip_title(g_variant_get_child_value(tooltip.get(), 2));
  EXPECT_EQ(print(tip_title.get()), "'Vantle'");
  Variant pixmaps = item_property(app.service(), "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint32 w = 0, h = 0;
  // Only the size is wanted; the null pointer skips the pixel bytes.
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &w, &h, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
}

// The program's left-click handler has no effect a panel can see yet, so this holds the panel's side:
// a left click goes to the program as Activate, which it accepts, and no menu opens; a right click on
// the same item does open the menu. Both leave the program running.
TEST(MenuBarOfTheApp, LeftClickGoesToTheIconHandlerAndOpensNoMenu) {
  RunningApp app;
  ASSERT_FALSE(app.service().empty());
  {
    vantle::tray_test::ClickingPanel left(panel().conn(), app.service());
    left.left_click(600, 12);
    left.settle();
    EXPECT_EQ(left.errors, std::vector<std::string>{});
    // The click's coordinates must arrive unchanged, and Activate must be the only call sent,
    // since any menu call would show up in this list.
    EXPECT_EQ(left.sent, std::vector<std::string>{"Activate(600, 12)"});
    EXPECT_EQ(left.menus_opened, 0);
    EXPECT_FALSE(app.ended());
  }
  {
    vantle::tray_test::ClickingPanel right(panel().conn(), app.service());
    right.right_click(600, 12);
    right.settle();
    EXPECT_EQ(right.errors, std::vector<std::string>{});
    // Opening the menu takes three calls on the root entry 0, in this order: announce it, fetch
    // its layout, then report it opened.
    EXPECT_EQ(right.sent, (std::vector<std::string>{"AboutToShow(0)", "GetLayout(0)", "Event(0, opened)"}));
    EXPECT_EQ(right.menus_opened, 1);
    EXPECT_FALSE(app.ended());
  }
}

TEST(MenuBarOfTheApp, QuitVantleEndsTheProgramWithCodeZero) {
  RunningApp app;
  ASSERT_FALSE(app.service().empty());
  std::vector<int> ids;
  const auto lines = menu_lines(app.service(), &ids);
  ASSERT_EQ(lines.size(), 6u);
  // The size check above makes ids[5] valid; it is the sixth line, "Quit Vantle". The event
  // carries the entry's id, the event name, an unused value and a timestamp of 0.
  CallResult r = call(panel().conn(), app.service(), menu_path(app.service()).c_str(), "com.canonical.dbusmenu",
                      "Event", g_variant_new("(isvu)", ids[5], "clicked", g_variant_new_int32(0), 0u));
  // The program may end before its answer leaves; either way it must end, and with code 0.
  ASSERT_TRUE(spin_until([&] { return app.ended(); })) << r.error;
  // WEXITSTATUS means something only after a normal exit, so this comes first; a program killed by
  // a signal fails here.
  EXPECT_TRUE(WIFEXITED(app.status()));
  EXPECT_EQ(WEXITSTATUS(app.status()), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Checked before any test runs, because the panel needs the session bus and the program needs a
  // display; without them each test would fail with a less clear message.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY")) {
    std::fprintf(stderr, "run under tests/with-display.sh (a display and a private session bus)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
