#pragma once
// Starting a program once a process has ended: a small shell, started detached, waits until that
// process is really gone and then replaces itself with the program. A new copy of the app started
// this way never meets the old one, which would still hold the app's single-instance name.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework {

// The waiting shell's script. The program arrives as $0, the pid to outlive as $1 and the program's
// own arguments after it, so no path or argument is ever part of the script's text. It polls until
// that process is gone (or left unreaped as a zombie, which has ended all the same) and then
// replaces itself with the program and its arguments.
inline constexpr std::string_view kStartAfterExitScript =
    "p=$1; shift; "
    "while kill -0 \"$p\" 2>/dev/null; do "
    "s=$(cat \"/proc/$p/stat\" 2>/dev/null); "
    "case \"${s##*) }\" in Z*) break;; esac; "
    "sleep 0.05; "
    "done; "
    "exec \"$0\" \"$@\"";

// The waiting shell's command line for `argv` (the program first, then its arguments; not empty):
// `shell` -c <script> <program> <pid> <arguments...>. Pure.
std::vector<std::string> start_after_exit_command(const std::vector<std::string>& argv, pid_t wait_for,
                                                  std::string_view shell = "/bin/sh");

// The text of a program link as the system reports it (/proc/self/exe), turned into the program's
// path. When the program file was replaced while the process ran (an installed update), the system
// appends " (deleted)"; that marker is dropped, so the path names the new file at the same place. Pure.
std::string program_from_link_text(std::string_view link_text);

// The running program's path as it was when the process started: the first call reads /proc/self/exe
// and keeps it (main calls it first thing). An update swaps a new copy in over the app folder, after
// which the link names the removed old copy; this keeps naming the program's own place, where the new
// copy now is. Empty when the system could not say.
std::string program_path();

// Starts `argv` detached (standard streams on the null device, no descriptors of ours inherited,
// never waited for), so it outlives this process. nullopt once it runs, else the system's
// description of why it did not start.
std::optional<std::string> start_detached(const std::vector<std::string>& argv);

}  // namespace vantle::framework
