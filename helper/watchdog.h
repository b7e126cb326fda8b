#pragma once
// The helper's time limit. A command that overruns it is answered with its failure text and the
// run ends, so a store that never answers cannot hold the caller forever. Once a write has begun
// to become visible the limit stands aside, so a saved change is never answered as a failure.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vantle::apple {

class Watchdog {
 public:
  Watchdog() = default;
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // From now on, answers `line` and ends the run when `limit` passes first.
  void start(std::chrono::milliseconds limit, std::string line);
  // A write is committing: the limit no longer applies.
  void committing();
  // Writes the run's one answer line (unless the limit already answered).
  void answer(const std::string& line);

 private:
  void watch(std::chrono::steady_clock::time_point deadline);

  enum class State { running, settled };
  std::mutex mutex_;
  std::condition_variable wake_;
  State state_ = State::running;
  std::string overrun_line_;
  std::thread thread_;
};

// Writes an answer line to standard output: the JSON in one write, then the line feed.
void write_answer(const std::string& line);

}  // namespace vantle::apple
