// Notifications as a notification server sees them, over a real session bus (run inside
// dbus-run-session): a fake org.freedesktop.Notifications on its own connection and thread records
// what show_notification sends, for a server that reads the body as markup and for one that does not.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libnotify/notify.h>

#include "framework/notification.h"

namespace vantle::framework {
namespace {

// GDBus checks incoming calls against this description and answers a call with an undeclared
// method or other argument types with an error before on_call runs. The argument order of Notify
// also fixes the indexes that on_call reads.
constexpr const char* kServerXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

// The two texts of one Notify call exactly as they crossed the bus, so escaping done by the sender
// stays visible.
struct Shown {
  std::string summary;
  std::string body;
};

// Owns org.freedesktop.Notifications on a connection of its own, served from a thread of its own so
// the test's synchronous calls through libnotify are answered while they wait.
class FakeNotificationServer {
 public:
  // Returns only after serve() has either taken the name or failed, so a caller must look at
  // start_error() before relying on the server. The thread starts in the body, not the initializer
  // list, because serve() uses the mutex and flags that are declared after thread_.
  explicit FakeNotificationServer(std::vector<std::string> caps) : caps_(std::move(caps)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    // The predicate covers the case where serve() signals before this wait begins; without it that
    // wake-up would be lost.
    changed_.wait(lock, [this] { return started_; });
  }
  // The join comes before the unrefs because serve() uses the loop and the context until it ends,
  // including while it releases the name.
  ~FakeNotificationServer() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  // Needs no lock: serve() writes it once, before it sets started_ under the mutex, and the
  // constructor has seen started_ by the time a caller gets here.
  const std::string& start_error() const { return start_error_; }
  // Hands out a copy made under the lock, since on_call appends from the server's thread and could
  // move the elements under a reference.
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  int capability_queries() {
    std::lock_guard lock(mutex_);
    return capability_queries_;
  }

 private:
  void serve() {
    // GDBus delivers calls in the context that is the thread's default at registration. Pushing it
    // first is what makes on_call run on this thread's loop.
    g_main_context_push_thread_default(context_);
    GDBusConnection* conn = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
    std::string error;
    // The steps sit in a lambda so that a failing one can return early and still reach the signal
    // and the cleanup below. What the cleanup needs is therefore declared outside it.
    [&] {
      GError* e = nullptr;
      gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &e);
      if (!address) {
        error = std::string("no session bus: ") + e->message;
        g_error_free(e);
        return;
      }
      // A private connection, not the shared one from g_bus_get, so closing it at the end leaves
      // libnotify's own link alone. The message bus flag makes GDBus send the Hello that a bus
      // requires before other calls.
      conn = g_dbus_connection_new_for_address_sync(
          address,
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &e);
      g_free(address);
      if (!conn) {
        error = std::string("no connection: ") + e->message;
        g_error_free(e);
        return;
      }
      node = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
      static const GDBusInterfaceVTable vtable{&FakeNotificationServer::on_call, nullptr, nullptr, {}};
      registration = g_dbus_connection_register_object(conn, "/org/freedesktop/Notifications", node->interfaces[0],
                                                       &vtable, this, nullptr, &e);
      if (!registration) {
        error = std::string("not registered: ") + e->message;
        g_error_free(e);
        return;
      }
      // The object is exported before the name is requested, so a client that finds the name owned
      // can already call its methods.
      GVariant* reply = g_dbus_connection_call_sync(
          conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &e);
      if (!reply) {
        error = std::string("RequestName failed: ") + e->message;
        g_error_free(e);
        return;
      }
      guint32 answer = 0;
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
      // Answer 1 means this connection now owns the name. With queueing turned off, a name held
      // elsewhere gives another answer at once, and the test stops with this text.
      if (answer != 1) error = "org.freedesktop.Notifications is owned already (" + std::to_string(answer) + ")";
    }();
    {
      std::lock_guard lock(mutex_);
      // The error is stored before the flag and under the same lock, so whoever sees started_ also
      // sees the final error.
      start_error_ = error;
      started_ = true;
    }
    changed_.notify_all();
    // After a failed start the loop is skipped and control goes straight to the cleanup, which
    // copes with a half-finished setup: conn and node may be null and registration may be 0.
    if (error.empty()) g_main_loop_run(loop_);
    if (conn) {
      // Released before the connection goes, so the next server can take the name at once.
      GVariant* reply = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "ReleaseName",
                                                    g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) g_variant_unref(reply);
      if (registration) g_dbus_connection_unregister_object(conn, registration);
      g_dbus_connection_close_sync(conn, nullptr, nullptr);
      g_object_unref(conn);
    }
    if (node) g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
  }

  // Runs on the server's thread, with data being the this pointer given at registration. Each
  // branch answers the invocation exactly once, because the caller waits for a reply and answering
  // gives up the invocation.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      for (const auto& cap : self->caps_) g_variant_builder_add(&caps, "s", cap.c_str());
      {
        std::lock_guard lock(self->mutex_);
        ++self->capability_queries_;
      }
      // Passing the builder to g_variant_new ends it and frees its contents, so it needs no
      // clearing here.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (name == "Notify") {
      const gchar* summary = nullptr;
      const gchar* body = nullptr;
      // Index 3 is the summary and 4 the body, after the application name, the replaced id and the
      // icon. The & form borrows the strings from params, and Shown then copies them.
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      guint32 id = 0;
      {
        std::lock_guard lock(self->mutex_);
        self->shown_.push_back({summary, body});
        // Taken after the append, so ids start at 1; the notification protocol does not allow an
        // id of 0.
        id = static_cast<guint32>(self->shown_.size());
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "vantle", "1", "1.2"));
    } else {
      // CloseNotification ends up here. It declares no output, and a null value sends an empty
      // reply.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  const std::vector<std::string> caps_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::string start_error_;
  std::vector<Shown> shown_;
  int capability_queries_ = 0;
};

// One server kind and one notification, with the texts the server must receive. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct Case {
  const char* name;
  std::vector<std::string> caps;
  const char* title;
  const char* body;
  const char* summary_seen;
  const char* body_seen;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NotificationServerSees : public ::testing::TestWithParam<Case> {
 protected:
  // libnotify's link to the server follows a new owner of the name only as its main loop turns;
  // each case gets a fresh link from notify_init instead, as the app does when it starts. The
  // capabilities are asked again on every show, so the cases below alternate server kinds.
  void SetUp() override { ASSERT_TRUE(notify_init("vantle-test")); }
  void TearDown() override { notify_uninit(); }
};

TEST_P(NotificationServerSees, TheTextsAsThePageWroteThem) {
  const Case& c = GetParam();
  FakeNotificationServer server(c.caps);
  // Stops here if the name was not taken, since the notification would otherwise go to another
  // server or to none.
  ASSERT_EQ(server.start_error(), "");

  const auto failed = show_notification(c.title, c.body);
  ASSERT_FALSE(failed) << *failed;

  const auto shown = server.shown();
  // Fatal on a mismatch, because the lines below index the first element.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, c.summary_seen);
  EXPECT_EQ(shown[0].body, c.body_seen);
  EXPECT_GE(server.capability_queries(), 1) << "the server's capabilities were never asked";
}

// The cases alternate between the two kinds of server, so a capability answer kept from the case
// before shows as a wrong body.
INSTANTIATE_TEST_SUITE_P(
    Servers, NotificationServerSees,
    ::testing::Values(
        Case{"BodyMarkup", {"body", "body-markup"}, "R&D <weekly> \"sync\"", "Tom & Jerry <b>late</b>",
             "R&D <weekly> \"sync\"", "Tom &amp; Jerry &lt;b&gt;late&lt;/b&gt;"},
        Case{"PlainBody", {"body"}, "R&D <weekly> \"sync\"", "Tom & Jerry <b>late</b> 'ok'", "R&D <weekly> \"sync\"",
             "Tom & Jerry <b>late</b> 'ok'"},
        Case{"BodyMarkupAgain", {"body", "body-markup", "actions"}, "A&B", "x < y", "A&B", "x &lt; y"},
        Case{"NoBody", {"body", "body-markup"}, "R&D", "", "R&D", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantle::framework
