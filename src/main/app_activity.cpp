/*
 * Holds a logind sleep lock for each activity slot that is on, and lets go of it while the system
 * sleeps. ActivityGuard decides when a lock is wanted; LogindInhibitor fetches it over D-Bus and
 * returns it as the descriptor inside an ActivityToken. Sleep signals travel the other way, from
 * the bus through watch_sleep into system_sleeping. Each slot and the connection have their own
 * mutex, and the connection's is taken while a slot's is held, so the reverse order would risk a
 * deadlock.
 */
#include "main/app_activity.h"

#include <cstdio>
#include <utility>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "framework/gobj.h"
#include "main/app_log.h"

namespace vantle::app {

ActivityToken& ActivityToken::operator=(ActivityToken&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void ActivityToken::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Going back to -1 makes a second reset() harmless; otherwise the destructor would close a
  // number that may by then belong to another open file.
  fd_ = -1;
}

// ------------------------------------------------------------------------------------------- guard

ActivityGuard::ActivityGuard(BeginActivity begin, std::function<void(std::string_view)> log)
    : begin_(std::move(begin)), log_(std::move(log)) {
  if (!log_) log_ = [](std::string_view text) { note(diag::LogLevel::Info, text); };
}

// Runs begin_ with the slot's lock held, so two threads turning the same slot on cannot both fetch
// a token. While the slot sleeps it returns at once, and the wake-up call in system_sleeping
// fetches the token instead.
void ActivityGuard::take_token(Slot& s) {
  if (s.token.held() || s.sleeping) return;
  auto begun = begin_();
  if (auto* token = std::get_if<ActivityToken>(&begun); token && token->held()) {
    s.token = std::move(*token);
    return;
  }
  if (s.failure_logged) return;
  // Not cleared again, so a slot that fails at each wake-up still leaves a single line.
  s.failure_logged = true;
  const auto* why = std::get_if<std::string>(&begun);
  log_("the app cannot keep the system from sleeping while it works: " + (why ? *why : std::string("no token")));
}

void ActivityGuard::set(ActivitySlot which, bool on) {
  Slot& s = slot(which);
  std::lock_guard lock(s.mutex);
  // Recorded before the attempt and kept if that fails, since wake-up goes by this flag and not by
  // the token.
  s.on = on;
  if (on) take_token(s);
  else s.token.reset();
}

bool ActivityGuard::is_on(ActivitySlot which) const {
  const Slot& s = slot(which);
  std::lock_guard lock(s.mutex);
  return s.on;
}

bool ActivityGuard::holds_token(ActivitySlot which) const {
  const Slot& s = slot(which);
  std::lock_guard lock(s.mutex);
  return s.token.held();
}

void ActivityGuard::system_sleeping(bool sleeping) {
  // The slots are locked one after the other, never together. The sleeping flag changes under the
  // same lock as `on`, so a set() running as sleep begins either has its token closed here or sees
  // the flag and takes none.
  for (Slot* s : {&timing_, &listening_}) {
    std::lock_guard lock(s->mutex);
    s->sleeping = sleeping;
    if (sleeping) s->token.reset();
    else if (s->on) take_token(*s);
  }
}

// ------------------------------------------------------------------------------------------ logind

namespace {
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr int kCallTimeoutMs = 5000;
}  // namespace

struct LogindInhibitor::Impl {
  std::string address;
  std::mutex mutex;
  framework::GPtr<GDBusConnection> connection;
  std::function<void(bool)> on_sleep;
  guint subscription = 0;

  // The live connection, made when there is none or the old one closed. Lock held.
  std::variant<GDBusConnection*, std::string> connect() {
    if (connection && !g_dbus_connection_is_closed(connection.get())) return connection.get();
    framework::ErrorOut error;
    std::string where = address;
    if (where.empty()) {
      where = framework::take_string(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, error.out()));
      if (where.empty()) return "no system bus: " + error.message();
    }
    GDBusConnection* made = g_dbus_connection_new_for_address_sync(
        where.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    if (!made) return "no system bus: " + error.message();
    g_dbus_connection_set_exit_on_close(made, FALSE);
    connection.reset(made);
    subscription = 0;
    return made;
  }
};

LogindInhibitor::LogindInhibitor(std::string address) : impl_(new Impl) { impl_->address = std::move(address); }

LogindInhibitor::~LogindInhibitor() {
  if (impl_->subscription && impl_->connection)
    g_dbus_connection_signal_unsubscribe(impl_->connection.get(), impl_->subscription);
  delete impl_;
}

std::variant<ActivityToken, std::string> LogindInhibitor::inhibit() {
  framework::GPtr<GDBusConnection> conn;
  {
    std::lock_guard lock(impl_->mutex);
    auto connected = impl_->connect();
    if (auto* why = std::get_if<std::string>(&connected)) return *why;
    // With a reference of its own the call below can run without the mutex, even if another thread
    // replaces a closed connection meanwhile.
    conn = framework::ref_ptr(std::get<GDBusConnection*>(connected));
  }
  const std::string who(kActivityWho), why(kActivityReason);
  GUnixFDList* fds = nullptr;
  framework::ErrorOut error;
  // This call blocks for at most 5000 ms, five seconds. The "h" in the reply is an index into the
  // descriptor list that comes beside it, not a descriptor.
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      conn.get(), kLogind, kLogindPath, kLogindManager, "Inhibit",
      g_variant_new("(ssss)", "sleep", who.c_str(), why.c_str(), "delay"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr, error.out());
  if (!reply) {
    if (fds) g_object_unref(fds);
    return "logind refused the sleep lock: " + error.message();
  }
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  framework::GPtr<GUnixFDList> owned(fds);
  // With a list of one descriptor only index 0 passes.
  if (!fds || index < 0 || index >= g_unix_fd_list_get_length(fds)) return std::string("logind sent no lock");
  framework::ErrorOut fd_error;
  const int fd = g_unix_fd_list_get(fds, index, fd_error.out());  // a copy of our own
  if (fd < 0) return "logind's lock could not be read: " + fd_error.message();
  return ActivityToken(fd);
}

std::optional<std::string> LogindInhibitor::watch_sleep(std::function<void(bool)> on_sleep) {
  std::lock_guard lock(impl_->mutex);
  auto connected = impl_->connect();
  if (auto* why = std::get_if<std::string>(&connected)) return *why;
  impl_->on_sleep = std::move(on_sleep);
  // A second call only swaps the callback, so one signal is not delivered twice.
  if (impl_->subscription) return std::nullopt;
  impl_->subscription = g_dbus_connection_signal_subscribe(
      std::get<GDBusConnection*>(connected), kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
        gboolean sleeping = FALSE;
        g_variant_get(params, "(b)", &sleeping);
        std::function<void(bool)> call;
        {
          // The callback is copied out and then called with the mutex free: on wake-up it leads
          // back to inhibit(), which locks this same non-recursive mutex and would hang.
          std::lock_guard inner(impl->mutex);
          call = impl->on_sleep;
        }
        // An exception must not travel up through GLib's C frames.
        try {
          if (call) call(sleeping != FALSE);
        } catch (...) {
        }
      },
      impl_, nullptr);
  return std::nullopt;
}

// --------------------------------------------------------------------------------------- the app's

namespace {
LogindInhibitor& app_logind() {
  static LogindInhibitor* inhibitor = new LogindInhibitor();  // lives as long as the process
  return *inhibitor;
}
}  // namespace

ActivityGuard& app_activity() {
  // Never destroyed, like the inhibitor, so a thread still running during exit cannot meet a dead
  // guard. The kernel closes the descriptors when the process ends, and that ends the locks.
  static ActivityGuard* guard = new ActivityGuard([] { return app_logind().inhibit(); });
  return *guard;
}

void set_app_activity(std::string_view slot, bool on) {
  if (slot == "timing") app_activity().set(ActivitySlot::Timing, on);
  else if (slot == "listening") app_activity().set(ActivitySlot::Listening, on);
}

void watch_app_sleep() {
  if (auto why = app_logind().watch_sleep([](bool sleeping) { app_activity().system_sleeping(sleeping); }))
    note(diag::LogLevel::Warn, "the app will not hear of system sleep: " + *why);
}

}  // namespace vantle::app
