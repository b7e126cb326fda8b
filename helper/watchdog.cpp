/*
 * Races a command against a deadline, with the mutex deciding the winner. A background thread
 * waits for the state to leave running; if time runs out first, it prints the stored line and
 * exits the process. The command settles the state under the lock before it prints.
 */
#include "watchdog.h"

#include <unistd.h>

#include <cerrno>

namespace vantle::apple {

namespace {

void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    // Any other error drops the rest silently, since there is nowhere left to report it.
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void write_answer(const std::string& line) {
  const std::size_t body = !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
  write_all(line.data(), body);
  write_all("\n", 1);
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    state_ = State::settled;
  }
  wake_.notify_all();
  // The state is already settled, so the join does not last until the deadline.
  if (thread_.joinable()) thread_.join();
}

void Watchdog::start(std::chrono::milliseconds limit, std::string line) {
  // Set before the thread exists, so watch never reads a half-written line.
  overrun_line_ = std::move(line);
  thread_ = std::thread([this, deadline = std::chrono::steady_clock::now() + limit] { watch(deadline); });
}

void Watchdog::watch(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (wake_.wait_until(lock, deadline, [this] { return state_ != State::running; })) return;
  // Still running at the deadline: answer for the command and end the run while holding the
  // lock, so the command can neither answer nor commit afterwards.
  write_answer(overrun_line_);
  ::_exit(0);
}

void Watchdog::committing() {
  {
    std::lock_guard lock(mutex_);
    state_ = State::settled;
  }
  wake_.notify_all();
}

void Watchdog::answer(const std::string& line) {
  {
    std::lock_guard lock(mutex_);
    state_ = State::settled;
  }
  wake_.notify_all();
  write_answer(line);
}

}  // namespace vantle::apple
