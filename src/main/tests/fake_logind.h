// A private system bus (a dbus-daemon of its own) with a stand-in for systemd-logind on it: Inhibit
// hands out one end of a pipe per lock, as logind hands out a FIFO, and a lock ends when every copy
// of that end is closed. The stand-in runs its own main loop on a thread of its own, so a caller
// blocked in a synchronous Inhibit call is still answered.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

namespace vantle::app::testing {

class PrivateSystemBus {
 public:
  PrivateSystemBus();
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  std::string dir_;
  std::string address_;
  GPid pid_ = 0;
};

class FakeLogind {
 public:
  explicit FakeLogind(const std::string& bus_address);
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  struct Lock {
    std::string what, who, why, mode;
  };
  // Every Inhibit call answered so far.
  std::vector<Lock> granted();
  // Locks whose end is still open somewhere.
  int open_locks();
  // Sends PrepareForSleep(sleeping).
  void prepare_for_sleep(bool sleeping);

 private:
  void run(std::string address);
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Lock> granted_;
  std::vector<int> read_ends_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* conn_ = nullptr;
  std::atomic<bool> ready_{false};
};

}  // namespace vantle::app::testing
