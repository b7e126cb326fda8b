#pragma once
// Keeps the system from putting the app to sleep while a timer runs or the BUSY Bar listener listens.
//
// Two slots, "timing" and "listening", each holding at most one activity token behind its own lock.
// The token is a systemd-logind "delay" lock on sleep: a file descriptor that logind hands out through
// Inhibit("sleep", "Vantle", <reason>, "delay") on the system bus and that ends the lock when closed.
// A delay lock never stops the system from sleeping: it only gives the app a moment to notice, so
// idle sleep and screen locking go on as the user set them. When the system goes to sleep
// (PrepareForSleep true) every token is closed, and taken again on wake-up (false) for the slots still
// on. A token that cannot be had (no system bus, no logind, a refused call) is logged once per slot;
// the slot stays on without one.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantle::app {

enum class ActivitySlot { Timing, Listening };

inline constexpr std::string_view kActivityWho = "Vantle";
inline constexpr std::string_view kActivityReason = "Vantle is timing, or listening to the BUSY Bar's buttons.";

// An open token; closing the descriptor ends the activity. Move only.
class ActivityToken {
 public:
  ActivityToken() = default;
  explicit ActivityToken(int fd) : fd_(fd) {}
  ~ActivityToken() { reset(); }
  ActivityToken(ActivityToken&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ActivityToken& operator=(ActivityToken&& other) noexcept;
  ActivityToken(const ActivityToken&) = delete;
  ActivityToken& operator=(const ActivityToken&) = delete;
  bool held() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Begins one activity: a token, or the reason none could be had.
using BeginActivity = std::function<std::variant<ActivityToken, std::string>()>;

class ActivityGuard {
 public:
  // `log` hears each slot's first failure to get a token (stderr when not given).
  explicit ActivityGuard(BeginActivity begin, std::function<void(std::string_view)> log = {});
  ActivityGuard(const ActivityGuard&) = delete;
  ActivityGuard& operator=(const ActivityGuard&) = delete;

  // On with no token held: begins one. Off with one held: ends it. Otherwise nothing. Any thread.
  void set(ActivitySlot slot, bool on);
  bool is_on(ActivitySlot slot) const;
  bool holds_token(ActivitySlot slot) const;

  // The system is about to sleep (true: every token is closed) or has woken (false: the slots that
  // are on take a token again).
  void system_sleeping(bool sleeping);

 private:
  struct Slot {
    mutable std::mutex mutex;
    bool on = false;
    bool sleeping = false;
    bool failure_logged = false;
    ActivityToken token;
  };
  Slot& slot(ActivitySlot which) { return which == ActivitySlot::Timing ? timing_ : listening_; }
  const Slot& slot(ActivitySlot which) const { return which == ActivitySlot::Timing ? timing_ : listening_; }
  void take_token(Slot& slot);  // slot's lock held

  BeginActivity begin_;
  std::function<void(std::string_view)> log_;
  Slot timing_;
  Slot listening_;
};

// The logind side: Inhibit over the system bus at `address` (the system bus's own address when
// empty). The connection is made on first use and again after it closed.
class LogindInhibitor {
 public:
  explicit LogindInhibitor(std::string address = {});
  ~LogindInhibitor();
  LogindInhibitor(const LogindInhibitor&) = delete;
  LogindInhibitor& operator=(const LogindInhibitor&) = delete;

  std::variant<ActivityToken, std::string> inhibit();

  // Calls `on_sleep` with PrepareForSleep's argument, from the main context of the calling thread.
  // Answers the reason when the bus cannot be reached (the guard then never hears of sleep).
  std::optional<std::string> watch_sleep(std::function<void(bool)> on_sleep);

  struct Impl;

 private:
  Impl* impl_;
};

// The app's one guard (logind on the system bus), made on first use.
ActivityGuard& app_activity();
// set_app_activity("timing" | "listening", on); other slot names do nothing.
void set_app_activity(std::string_view slot, bool on);
// Start-up, on the main thread: closes the tokens while the system sleeps.
void watch_app_sleep();

}  // namespace vantle::app
