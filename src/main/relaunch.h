#pragma once
// Relaunching the app: a small shell, started from the running copy, waits until this process has
// really ended and then starts the program again from the same place, so that an update installed
// over the app folder runs as the new copy. The shell outlives the app; the app then ends with 0.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ipc.h"
#include "framework/start_after_exit.h"
#include "main/app_paths.h"

namespace vantle::app {

// The answer when the running program is not inside an app folder.
inline constexpr std::string_view kNotInstalled = "Vantle could not work out where it is installed.";

// The macOS bundle rule: the nearest of `program` and its parent folders whose extension is exactly
// ".app" (lower case). Pure: looks at the path's text only.
std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& program);

// Where the running copy is installed: the enclosing ".app" bundle when there is one, otherwise the
// folder holding the program when the program is `vantle-desktop` at an absolute path (the Linux app
// folder, in the build tree or under the install prefix). Nothing for any other program. Pure.
std::optional<std::filesystem::path> find_app_folder(const std::filesystem::path& program);

// The shell script of the relauncher: the framework's waiting shell. The program arrives as $0 and
// the pid to outlive as $1, so no path is ever part of the script's text.
inline constexpr std::string_view kRelaunchScript = framework::kStartAfterExitScript;

// The relauncher's command line: `shell` -c <script> <program> <pid>. Pure.
std::vector<std::string> relaunch_command(const std::filesystem::path& program, pid_t wait_for,
                                          std::string_view shell = "/bin/sh");

// Starts `argv` detached (the framework's start_detached).
using framework::start_detached;

// What the `relaunch_fresh` body needs from the running app.
struct RelaunchContext {
  std::function<PathResult()> program = running_program;  // the running program's full path
  pid_t wait_for = 0;                                     // this process (0: getpid())
  std::string shell = "/bin/sh";
  // Ends the app with exit code 0. relaunch_fresh calls it on a later turn of the main loop, so the
  // reply goes out first.
  std::function<void()> request_exit;
};

// The `relaunch_fresh` body (main thread): starts the relauncher, answers null and ends the app on a
// later turn of the main loop; any step that fails answers its text and the app keeps running.
framework::Reply relaunch_fresh(const RelaunchContext& context);

}  // namespace vantle::app
