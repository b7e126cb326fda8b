#include "busy/press_ledger.h"

#include <algorithm>

namespace vantle::busy {

namespace {

std::int64_t whole_ms(SteadyClock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string describe_main_window(const std::optional<WindowState>& state) {
  if (!state) return "no main window";
  return std::string("main window visible ") + boolean(state->visible) + ", minimised " + boolean(state->minimised) +
         ", focused " + boolean(state->focused);
}

void PressLedger::add(std::string description, SteadyClock::time_point sent_at, std::uint64_t seq) {
  std::lock_guard lock(lock_pending_presses_);
  pending_.push_back({std::move(description), sent_at, seq, false});
}

LogLine PressLedger::answer(std::uint64_t seq, std::string_view outcome, SteadyClock::time_point now) {
  std::optional<PendingPress> found;
  {
    std::lock_guard lock(lock_pending_presses_);
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.seq == seq; });
    if (it != pending_.end()) {
      found = std::move(*it);
      pending_.erase(it);
    }
  }
  const std::string press = "press #" + std::to_string(seq);
  if (!found) return {diag::LogLevel::Warn, press + " reached the window long after it was sent: " + std::string(outcome)};
  return {found->reported ? diag::LogLevel::Warn : diag::LogLevel::Debug,
          press + " (" + found->description + ") reached the window after " +
              std::to_string(whole_ms(now - found->sent_at)) + " ms: " + std::string(outcome)};
}

std::vector<PressLedger::Unanswered> PressLedger::sweep(SteadyClock::time_point now) {
  std::vector<Unanswered> noted;
  std::lock_guard lock(lock_pending_presses_);
  for (auto& p : pending_) {
    if (!p.reported && now - p.sent_at >= timings_.warn_after) {
      p.reported = true;
      noted.push_back({p.seq, p.description, whole_ms(now - p.sent_at)});
    }
  }
  std::erase_if(pending_, [&](const auto& p) { return now - p.sent_at >= timings_.lifetime; });
  return noted;
}

std::size_t PressLedger::size() const {
  std::lock_guard lock(lock_pending_presses_);
  return pending_.size();
}

std::vector<LogLine> unanswered_lines(const std::vector<PressLedger::Unanswered>& noted, std::string_view window) {
  std::vector<LogLine> lines;
  for (const auto& n : noted)
    lines.push_back({diag::LogLevel::Warn, "press #" + std::to_string(n.seq) + " (" + n.description +
                                               ") not answered by the window after " + std::to_string(n.ms) +
                                               " ms; " + std::string(window)});
  return lines;
}

}  // namespace vantle::busy
