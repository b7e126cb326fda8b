#include "fake_logind.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gio/gunixfdlist.h>

namespace vantle::app::testing {

PrivateSystemBus::PrivateSystemBus() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // string literal.
  char templ[] = "/tmp/vantle-sysbus.XXXXXX";
  if (!mkdtemp(templ)) throw std::runtime_error("no temporary folder");
  dir_ = templ;
  const std::string config = dir_ + "/system.conf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the daemon reads it. The open policy is what lets an ordinary test process own logind's name.
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" << dir_ << R"(/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--nofork"),
                   const_cast<gchar*>("--print-address=1"), nullptr, nullptr};
  std::string config_arg = "--config-file=" + config;
  // argv holds a bare pointer into config_arg, which must stay alive and unchanged until the spawn
  // call returns. The last nullptr still ends the list.
  argv[3] = config_arg.data();
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid_, nullptr, &out,
                                nullptr, &error)) {
    std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    throw std::runtime_error("dbus-daemon did not start: " + why);
  }
  // Reading byte by byte stops at the newline. Reading to the end of the stream would block, since
  // the daemon keeps running. A daemon that exits early gives an end of file and an empty line.
  std::string line;
  char c;
  while (read(out, &c, 1) == 1 && c != '\n') line += c;
  close(out);
  if (line.empty()) throw std::runtime_error("dbus-daemon gave no address");
  address_ = line;
}

PrivateSystemBus::~PrivateSystemBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    g_spawn_close_pid(pid_);
  }
  std::string cmd = "rm -rf '" + dir_ + "'";
  (void)std::system(cmd.c_str());
}

namespace {
const char* kIntrospection = R"xml(<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg name="what" type="s" direction="in"/><arg name="who" type="s" direction="in"/>
    <arg name="why" type="s" direction="in"/><arg name="mode" type="s" direction="in"/>
    <arg name="fd" type="h" direction="out"/>
  </method>
  <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
</interface></node>)xml";
}  // namespace

// Waits up to 20 seconds, looking every 5 ms, for the name-acquired callback on the other thread
// to set ready_.
FakeLogind::FakeLogind(const std::string& bus_address) {
  thread_ = std::thread([this, bus_address] { run(bus_address); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ready_) throw std::runtime_error("the stand-in logind did not start");
}

FakeLogind::~FakeLogind() {
  // Quitting the loop lets run() fall through to its own cleanup. The join comes before the
  // closing because an Inhibit handler may still be adding to read_ends_.
  if (loop_) g_main_loop_quit(loop_);
  if (thread_.joinable()) thread_.join();
  for (int fd : read_ends_) close(fd);
}

void FakeLogind::run(std::string address) {
  context_ = g_main_context_new();
  // GDBus delivers method calls and name callbacks to the context that is thread-default at
  // registration, so this comes before the connection, the object and the name.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  conn_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
         GDBusMethodInvocation* inv, gpointer data) {
        auto* self = static_cast<FakeLogind*>(data);
        if (std::string_view(method) != "Inhibit") return;
        const gchar *what, *who, *why, *mode;
        // The & formats borrow pointers into params; the Lock stored below copies the strings.
        g_variant_get(params, "(&s&s&s&s)", &what, &who, &why, &mode);
        int ends[2];
        if (pipe(ends) != 0) {
          g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.Failed", "no pipe");
          return;
        }
        {
          std::lock_guard lock(self->mutex_);
          // Recorded before the reply goes out, so a caller that has its descriptor already finds
          // the lock in granted().
          self->granted_.push_back({what, who, why, mode});
          self->read_ends_.push_back(ends[0]);
        }
        GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
        // The 0 is an index into the descriptor list, not a descriptor. Once the message and this
        // function drop the list, the write end here is closed and only the caller's copies keep
        // the lock open.
        g_dbus_method_invocation_return_value_with_unix_fd_list(inv, g_variant_new("(h)", 0), list);
        g_object_unref(list);
      },
      nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name can call
  // Inhibit at once.
  g_dbus_connection_register_object(conn_, "/org/freedesktop/login1", info->interfaces[0], &vtable, this, nullptr,
                                    nullptr);
  g_bus_own_name_on_connection(
      conn_, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer d) { static_cast<FakeLogind*>(d)->ready_ = true; }, nullptr, this,
      nullptr);
  g_main_loop_run(loop_);
  g_dbus_node_info_unref(info);
  g_object_unref(conn_);
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

std::vector<FakeLogind::Lock> FakeLogind::granted() {
  std::lock_guard lock(mutex_);
  return granted_;
}

int FakeLogind::open_locks() {
  std::lock_guard lock(mutex_);
  int open = 0;
  // Nothing is ever written to these pipes, so a zero-timeout poll returns 0 while a write end is
  // open and reports POLLHUP after the last one closes.
  for (int fd : read_ends_) {
    pollfd p{fd, POLLIN, 0};
    // A pipe whose every write end is closed reports a hang-up.
    if (poll(&p, 1, 0) == 0 || !(p.revents & POLLHUP)) ++open;
  }
  return open;
}

void FakeLogind::prepare_for_sleep(bool sleeping) {
  g_dbus_connection_emit_signal(conn_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr);
  // Returns once the signal has been written out to the bus; receivers may not have handled it
  // yet.
  g_dbus_connection_flush_sync(conn_, nullptr, nullptr);
}

}  // namespace vantle::app::testing
