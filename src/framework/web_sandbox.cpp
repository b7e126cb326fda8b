/*
 * Finds out whether bwrap can run here, and filters the paths to be mounted for the web process.
 * SandboxProbe::start settles the refusals that need no run, otherwise spawns bwrap and returns at
 * once, holding its pid and the read end of its standard error. refusal() later drains that pipe,
 * reaps the child and keeps the verdict in refused_, so that later calls answer without waiting.
 */
#include "framework/web_sandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vantle::framework {

namespace {

bool executable(const char* path) { return ::access(path, X_OK) == 0; }

bool under(std::string_view path, std::string_view folder) {
  // The index is in range: a path that starts with the folder but differs from it is longer.
  // Asking for the slash keeps "/process" from counting as under "/proc".
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

std::vector<std::string> sandbox_probe_command() {
  return {kBubblewrap, "--unshare-all", "--die-with-parent", "--new-session", "--ro-bind", "/", "/", "--proc", "/proc",
          "--dev", "/dev", "true"};
}

std::optional<std::string> sandbox_missing(bool disabled_by_env, bool have_bubblewrap, bool have_dbus_proxy) {
  if (disabled_by_env) return std::string("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set");
  if (!have_bubblewrap) return std::string(kBubblewrap) + " is missing (Debian's bubblewrap)";
  if (!have_dbus_proxy) return std::string(kDbusProxy) + " is missing (Debian's xdg-dbus-proxy)";
  return std::nullopt;
}

std::optional<std::string> sandbox_probe_refusal(int wait_status, std::string_view said) {
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return std::nullopt;
  // With no newline, find gives npos and substr takes the whole text.
  std::string line(said.substr(0, said.find('\n')));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  constexpr std::size_t kLongest = 300;
  if (line.size() > kLongest) line.resize(kLongest);
  std::string how = WIFEXITED(wait_status)   ? "bwrap ended with status " + std::to_string(WEXITSTATUS(wait_status))
                    : WIFSIGNALED(wait_status) ? "bwrap was ended by signal " + std::to_string(WTERMSIG(wait_status))
                                               : "bwrap did not end";
  return line.empty() ? how : how + ": " + line;
}

std::vector<std::string> sandbox_paths(const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  // Each path is copied so that it can be trimmed: "/usr/" becomes "/usr" and counts as a
  // duplicate of it. A bare "/" survives the trimming and is skipped below.
  for (std::string path : wanted) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() != '/' || path == "/") continue;
    if (under(path, "/proc") || under(path, "/sys") || under(path, "/dev")) continue;
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  }
  return out;
}

SandboxProbe SandboxProbe::start() {
  SandboxProbe probe;
  const char* disabled = std::getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  // A variable that is set but empty counts as not set.
  probe.refused_ = sandbox_missing(disabled != nullptr && *disabled != '\0', executable(kBubblewrap), executable(kDbusProxy));
  if (probe.refused_) return probe;

  int err[2];
  // Close-on-exec keeps both pipe ends out of bwrap; the copy that dup2 makes on descriptor 2 does
  // not carry the flag and stays open there.
  if (::pipe2(err, O_CLOEXEC) != 0) {
    probe.refused_ = std::string("no pipe for bwrap: ") + std::strerror(errno);
    return probe;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  const std::vector<std::string> command = sandbox_probe_command();
  std::vector<char*> argv;
  // argv points into the strings of command, which therefore has to outlive the spawn.
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, kBubblewrap, &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next, whether or not the spawn worked: while it stayed open,
  // the read loop in refusal() would not see end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  // posix_spawn returns the error number itself, so the message is made from spawned and not from
  // errno.
  if (spawned != 0) {
    ::close(err[0]);
    probe.refused_ = std::string("bwrap would not start: ") + std::strerror(spawned);
    return probe;
  }
  probe.pid_ = pid;
  probe.error_pipe_ = err[0];
  return probe;
}

SandboxProbe::SandboxProbe(SandboxProbe&& other) noexcept
    : refused_(std::move(other.refused_)), pid_(other.pid_), error_pipe_(other.error_pipe_), waited_(other.waited_) {
  // The moved-from probe gives up both, or its destructor would wait for the child and close the
  // pipe under the new owner.
  other.pid_ = -1;
  other.error_pipe_ = -1;
}

SandboxProbe::~SandboxProbe() {
  // A probe nobody asked is still waited for, so the child does not stay behind as a zombie;
  // destruction can therefore block until bwrap ends.
  if (pid_ > 0 && !waited_) (void)refusal();
  if (error_pipe_ >= 0) ::close(error_pipe_);
}

std::optional<std::string> SandboxProbe::refusal() {
  // Covers a probe that started nothing and one already waited for, whose pid must not be waited
  // on again.
  if (pid_ <= 0 || waited_) return refused_;
  waited_ = true;
  std::string said;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(error_pipe_, buffer, sizeof buffer);
    if (n > 0) {
      // Past the cap the bytes are read but dropped. If reading stopped, bwrap could block on a
      // full pipe and the waitpid below would hang.
      if (said.size() < 4096) said.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  pid_t ended;
  while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  refused_ = ended == pid_ ? sandbox_probe_refusal(status, said)
                           : std::optional<std::string>(std::string("bwrap's end went unseen: ") + std::strerror(errno));
  return refused_;
}

}  // namespace vantle::framework
