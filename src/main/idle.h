#pragma once
// Idle time: `system_idle_seconds`, how long the desktop has seen no keyboard or pointer input.
// The command reads an `IdleSource`; on X11 that is the XScreenSaver extension's idle time.

#include <filesystem>
#include <memory>
#include <string>

#include "main/dispatcher.h"

namespace vantle::app {

// Seconds since the last input, as the platform reports them (any double, NaN when it cannot tell).
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  virtual double seconds_since_input() = 0;
};

// The command's answer for a raw reading: the reading when it is finite and above 0, else 0.
double idle_seconds_answer(double raw);

// The XScreenSaver extension's idle time on an X display (`display_name` empty: $DISPLAY). Opens its
// own connection at the first reading, and again after a reading found no display. Main thread only.
std::unique_ptr<IdleSource> make_x11_idle_source(std::string display_name = {});

// The number written in a file, read afresh at each reading (NaN when the file is missing or holds no
// number). Lets the end-to-end suite say how long the desktop has been idle.
std::unique_ptr<IdleSource> make_file_idle_source(std::filesystem::path path);

// The variable naming that file. Honoured only when the host runs with --automation.
inline constexpr const char* kIdleSecondsFileVariable = "VANTLE_IDLE_SECONDS_FILE";

// The source the app reads: with automation on and `file` set and not empty, the file's; else X11's.
std::shared_ptr<IdleSource> choose_idle_source(bool automation, const char* file);

// Binds `system_idle_seconds` to a source. The command never fails: a source that throws answers 0.
void register_idle_commands(Dispatcher& dispatcher, std::shared_ptr<IdleSource> source);
void register_idle_commands(Dispatcher& dispatcher);
// As above, the source chosen by `choose_idle_source` from the automation flag and the variable.
void register_idle_commands(Dispatcher& dispatcher, bool automation);

}  // namespace vantle::app
