#pragma once
// WebKit's sandbox for the web process every window shares: bubblewrap gives it namespaces of its own
// and a file system of only what it must read. WebKit starts /usr/bin/bwrap (and /usr/bin/xdg-dbus-proxy
// for the accessibility bus) itself; a machine that cannot give the namespaces (no user namespaces
// for an unprivileged bwrap) would leave every window blank, so the app first runs bwrap once the way
// WebKit will, and keeps the web process unsandboxed, saying why, where that fails.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework {

inline constexpr const char* kBubblewrap = "/usr/bin/bwrap";
inline constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// One run of bwrap, started at once and asked later, so the wait overlaps the rest of start-up.
class SandboxProbe {
 public:
  // Starts the run (nothing to start when a program is missing or WebKit is told to go without).
  static SandboxProbe start();
  SandboxProbe(SandboxProbe&& other) noexcept;
  SandboxProbe& operator=(SandboxProbe&&) = delete;
  SandboxProbe(const SandboxProbe&) = delete;
  ~SandboxProbe();

  // Waits for the run: nothing when the web process can have its sandbox, else why not (one line).
  std::optional<std::string> refusal();

 private:
  SandboxProbe() = default;
  std::optional<std::string> refused_;  // decided without a run
  pid_t pid_ = -1;
  int error_pipe_ = -1;                 // bwrap's standard error
  bool waited_ = false;
};

// The bwrap command line of the probe: every namespace WebKit takes, the root read-only, then `true`.
std::vector<std::string> sandbox_probe_command();

// Why the sandbox cannot be had before anything is run: WebKit told to go without
// (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS, `disabled_by_env`), or a program WebKit needs missing.
std::optional<std::string> sandbox_missing(bool disabled_by_env, bool have_bubblewrap, bool have_dbus_proxy);

// The refusal of a probe that ran: its exit status and what bwrap said (trimmed to its first line).
std::optional<std::string> sandbox_probe_refusal(int wait_status, std::string_view said);

// The paths WebKit may mount read-only for the web process: absolute, not "/" itself, nothing under
// /proc, /sys or /dev (WebKit refuses those), each once.
std::vector<std::string> sandbox_paths(const std::vector<std::string>& wanted);

}  // namespace vantle::framework
