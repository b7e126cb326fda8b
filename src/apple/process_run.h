#pragma once
// One run of an outside program, for the helper and the Notes script: argv without a shell, the three
// standard streams on pipes, the environment and working folder inherited and no other descriptor; the
// input written whole while standard output and error are drained together; a deadline that kills and
// reaps the program; a cap on what it may print.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantle::apple {

struct ProcessLimits {
  // No deadline when empty: the run lasts as long as the program does.
  std::optional<std::chrono::milliseconds> deadline;
  std::size_t output_cap = 64u << 20;  // standard output; beyond it the program is killed
  std::size_t error_cap = 64u << 10;   // standard error keeps this much; the rest is drained unread
  // When given, and it holds for standard output once both pipes have closed, the run returns then
  // rather than when the program ends: its end is awaited on a thread of its own, which still kills
  // it at the deadline and reaps it. `how_ended` stays empty and `exit_code` -1.
  std::function<bool(const std::string& out)> answered;
};

struct ProcessRun {
  enum class Outcome {
    Ended,        // the program ended by itself (`how_it_ended` says how)
    NotStarted,   // it could not be started (`error` holds the system's text)
    Broken,       // reading or waiting failed (`error`)
    TimedOut,     // the deadline passed: killed and reaped
    OverCap,      // it printed more than the cap: killed and reaped
  };
  Outcome outcome = Outcome::Ended;
  std::string out;
  std::string err;
  std::string error;
  std::string how_ended;  // "exit status: 3", "signal: 9 (SIGKILL)"
  int exit_code = -1;     // when it exited
};

// `argv[0]` is the program's path (no search through PATH). Writing to a program that stopped reading
// is not an error: what it answers decides.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& input, const ProcessLimits& limits);

}  // namespace vantle::apple
