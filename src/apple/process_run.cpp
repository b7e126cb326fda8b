#include "apple/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

extern char** environ;

namespace vantle::apple {

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  Fd& operator=(int fd) {
    reset();
    fd_ = fd;
    return *this;
  }

 private:
  int fd_ = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = fds[0];
  write_end = fds[1];
  return true;
}

std::string system_text(int code) { return std::strerror(code); }

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::sigabbrev_np(sig);
    std::string text = "signal: " + std::to_string(sig);
    if (name) text += std::string(" (SIG") + name + ")";
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return "wait status: " + std::to_string(status);
}

// Writes on a pipe whose reader left raise SIGPIPE; the write's EPIPE is all this run needs, so the
// signal is blocked around the write and any pending one taken back before the mask is restored.
class QuietPipe {
 public:
  QuietPipe() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigpending(&pending_before_);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
  }
  ~QuietPipe() {
    if (raised_ && !sigismember(&pending_before_, SIGPIPE)) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      const timespec zero{0, 0};
      while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }

 private:
  sigset_t old_{};
  sigset_t pending_before_{};
  bool raised_ = false;
};

enum class Ending { Reaped, DeadlinePassed, Failed };

// Waits for the program to end, up to `deadline` when there is one: reaped (its `status` given), the
// deadline passed first (it still runs), or waiting failed. The wait is on a descriptor of the
// process, which turns readable as it ends, rather than a fixed sleep that would hold answers back;
// where the system gives no such descriptor, short sleeps stand in.
Ending await_end(pid_t pid, std::optional<std::chrono::steady_clock::time_point> deadline, int& status) {
  const Fd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return Ending::Reaped;
    if (done < 0 && errno != EINTR) return Ending::Failed;
    long long wait_ms = 60'000;
    if (deadline) {
      wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
      if (wait_ms <= 0) return Ending::DeadlinePassed;
    }
    if (process.get() >= 0) {
      pollfd ended{process.get(), POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(std::min<long long>(wait_ms + 1, 60'000)));
    } else {
      ::usleep(1'000);
    }
  }
}

// Waits for a program whose answer is already in, on a thread of its own: kills it at the deadline
// if it runs on, and reaps it. False when no thread could be started.
bool reap_later(pid_t pid, std::optional<std::chrono::steady_clock::time_point> deadline) {
  try {
    std::thread([pid, deadline] {
      int status = 0;
      if (await_end(pid, deadline, status) != Ending::DeadlinePassed) return;
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

ProcessRun run_process(const std::vector<std::string>& argv, const std::string& input, const ProcessLimits& limits) {
  ProcessRun run;
  Fd in_r, in_w, out_r, out_w, err_r, err_w;
  if (!make_pipe(in_r, in_w) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) {
    run.outcome = ProcessRun::Outcome::NotStarted;
    run.error = system_text(errno);
    return run;
  }
  // A long answer comes through a larger pipe in fewer, larger pieces: the program blocks, and this
  // run wakes to read, far less often than with a 64 kB pipe. Where the system refuses, the pipe
  // stays as it is.
  ::fcntl(out_r.get(), F_SETPIPE_SZ, 1 << 20);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_r.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_w.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.get(), 2);
  // Descriptors someone opened without close-on-exec stay with this process.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    run.outcome = ProcessRun::Outcome::NotStarted;
    run.error = system_text(spawned);
    return run;
  }
  in_r.reset();
  out_w.reset();
  err_w.reset();
  for (int fd : {in_w.get(), out_r.get(), err_r.get()}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  using Clock = std::chrono::steady_clock;
  const bool timed = limits.deadline.has_value();
  const auto deadline = timed ? Clock::now() + *limits.deadline : Clock::time_point::max();
  std::size_t written = 0;
  if (input.empty()) in_w.reset();
  bool kill_it = false;
  {
    QuietPipe quiet;
    char buffer[64 * 1024];
    while (out_r.get() >= 0 || err_r.get() >= 0) {
      pollfd fds[3];
      int n = 0;
      int in_at = -1, out_at = -1, err_at = -1;
      if (in_w.get() >= 0) { in_at = n; fds[n++] = {in_w.get(), POLLOUT, 0}; }
      if (out_r.get() >= 0) { out_at = n; fds[n++] = {out_r.get(), POLLIN, 0}; }
      if (err_r.get() >= 0) { err_at = n; fds[n++] = {err_r.get(), POLLIN, 0}; }
      int wait_ms = -1;
      if (timed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
          run.outcome = ProcessRun::Outcome::TimedOut;
          kill_it = true;
          break;
        }
        wait_ms = static_cast<int>(std::min<long long>(left + 1, 60'000));
      }
      const int ready = ::poll(fds, n, wait_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        run.outcome = ProcessRun::Outcome::Broken;
        run.error = system_text(errno);
        kill_it = true;
        break;
      }
      if (in_at >= 0 && fds[in_at].revents) {
        const ssize_t w = ::write(in_w.get(), input.data() + written, input.size() - written);
        if (w > 0) {
          written += static_cast<std::size_t>(w);
          if (written == input.size()) in_w.reset();
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
          if (errno == EPIPE) quiet.raised();
          in_w.reset();  // the answer decides
        }
      }
      auto drain = [&](int at, Fd& fd, std::string& into, std::size_t cap, bool over_kills) -> bool {
        if (at < 0 || !fds[at].revents) return true;
        const ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
        if (r > 0) {
          const std::size_t room = cap > into.size() ? cap - into.size() : 0;
          into.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(r)));
          if (static_cast<std::size_t>(r) > room && over_kills) return false;
        } else if (r == 0) {
          fd.reset();
        } else if (errno != EINTR && errno != EAGAIN) {
          run.outcome = ProcessRun::Outcome::Broken;
          run.error = system_text(errno);
          fd.reset();
        }
        return true;
      };
      if (!drain(out_at, out_r, run.out, limits.output_cap, true)) {
        run.outcome = ProcessRun::Outcome::OverCap;
        kill_it = true;
        break;
      }
      drain(err_at, err_r, run.err, limits.error_cap, false);
    }
  }
  in_w.reset();
  out_r.reset();
  err_r.reset();
  // The whole answer is in: what is left of the program (its teardown, or worse, running on) is no
  // reason to hold the answer back.
  if (!kill_it && run.outcome == ProcessRun::Outcome::Ended && limits.answered && limits.answered(run.out) &&
      reap_later(pid, timed ? std::optional(deadline) : std::nullopt))
    return run;
  if (kill_it) ::kill(pid, SIGKILL);

  int status = 0;
  // Both pipes closed but the program may still run (it closed them itself): the deadline still holds.
  // Its pipes usually close as it exits, a moment before it can be reaped.
  if (!kill_it && timed) {
    switch (await_end(pid, deadline, status)) {
      case Ending::Reaped:
        run.how_ended = describe_status(status);
        if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
        return run;
      case Ending::DeadlinePassed:
        run.outcome = ProcessRun::Outcome::TimedOut;
        ::kill(pid, SIGKILL);
        break;
      case Ending::Failed: break;
    }
  }
  for (;;) {
    if (::waitpid(pid, &status, 0) >= 0) break;
    if (errno == EINTR) continue;
    if (run.outcome == ProcessRun::Outcome::Ended) {
      run.outcome = ProcessRun::Outcome::Broken;
      run.error = system_text(errno);
    }
    return run;
  }
  run.how_ended = describe_status(status);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace vantle::apple
