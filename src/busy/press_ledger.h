#pragma once
// The press ledger: presses forwarded to the windows and not yet answered. It turns answers and
// silences into diagnostics log lines; the clock is always passed in.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/log.h"

namespace vantle::busy {

using SteadyClock = std::chrono::steady_clock;

struct LogLine {
  diag::LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

struct LedgerTimings {
  std::chrono::milliseconds warn_after{3000};  // an unanswered press is reported once after this
  std::chrono::milliseconds lifetime{60000};   // and forgotten after this
};

// The main window as the ledger's warnings describe it.
struct WindowState {
  bool visible = false;
  bool minimised = false;
  bool focused = false;
};

// "main window visible true, minimised false, focused true", or "no main window".
std::string describe_main_window(const std::optional<WindowState>& state);

class PressLedger {
 public:
  explicit PressLedger(LedgerTimings timings = {}) : timings_(timings) {}

  void add(std::string description, SteadyClock::time_point sent_at, std::uint64_t seq);

  // The window answered press `seq`: removes it and gives the line to log.
  LogLine answer(std::uint64_t seq, std::string_view outcome, SteadyClock::time_point now);

  // A press not answered in time, noted once by a sweep.
  struct Unanswered {
    std::uint64_t seq;
    std::string description;
    std::int64_t ms;
  };
  // Marks presses older than the warning limit as reported (each once) and drops those past their
  // lifetime. Returns the newly reported ones in forwarding order.
  std::vector<Unanswered> sweep(SteadyClock::time_point now);

  std::size_t size() const;

 private:
  struct PendingPress {
    std::string description;
    SteadyClock::time_point sent_at;
    std::uint64_t seq;
    bool reported = false;
  };
  LedgerTimings timings_;
  mutable std::mutex lock_pending_presses_;
  std::vector<PendingPress> pending_;
};

// The WARN lines for presses a sweep noted.
std::vector<LogLine> unanswered_lines(const std::vector<PressLedger::Unanswered>& noted, std::string_view window);

}  // namespace vantle::busy
