#pragma once
// The app's two plain-text logs in its log folder, one line per message, each moved aside once it
// grows past a megabyte:
// - "busy-bar.log" ("busy-bar.old.log"): the BUSY Bar link's diagnostics (its stream and presses);
//   only the link writes to it;
// - "vantle.log" ("vantle.old.log"): what the program says about itself (starting, how its pages
//   draw, warnings of the libraries it runs on, quitting), so a person has something to read when
//   the app misbehaved while no terminal was open.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace vantle::diag {

enum class LogLevel { Info, Warn, Debug };

// "INFO", "WARN" or "DEBUG".
std::string_view level_name(LogLevel level);

// A file larger than this many bytes is moved aside before the next line is written.
inline constexpr std::uintmax_t kRotateAboveBytes = 1'000'000;
inline constexpr std::string_view kLogFileName = "busy-bar.log";
inline constexpr std::string_view kOldLogFileName = "busy-bar.old.log";
inline constexpr std::string_view kAppLogFileName = "vantle.log";
inline constexpr std::string_view kOldAppLogFileName = "vantle.old.log";

// "2026-03-03 14:05:09.042Z" for the given milliseconds since 1970 (UTC, proleptic Gregorian);
// a time before 1970 is written as 1970-01-01 00:00:00.000Z.
std::string format_log_time(std::int64_t unix_ms);

// One whole line, line feed included: time, level padded to five characters, message.
std::string format_log_line(std::int64_t unix_ms, LogLevel level, std::string_view message);

// One log file: a path (empty: the log is silent) and the name its older part is moved to, in the
// same folder. Safe from any thread; writing never fails towards its caller.
class LogFile {
 public:
  explicit LogFile(std::string_view old_name) : old_name_(old_name) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void set_path(std::filesystem::path path);
  std::filesystem::path path() const;
  // Appends one line stamped with the system clock.
  void write(LogLevel level, std::string_view message) const;
  // The same with the time given, for callers (and tests) that hold their own clock.
  void write_at(std::int64_t unix_ms, LogLevel level, std::string_view message) const;

 private:
  mutable std::mutex mutex_;
  std::filesystem::path path_;
  std::string old_name_;
};

// The BUSY Bar link's log.
LogFile& busy_bar_log();
// The program's own log.
LogFile& app_log();

// The BUSY Bar link's log by its own names: points it at a file (an empty path silences it), and
// appends a line to it.
void set_log_path(std::filesystem::path path);
std::filesystem::path log_path();
void write_log(LogLevel level, std::string_view message);
void write_log_at(std::int64_t unix_ms, LogLevel level, std::string_view message);

}  // namespace vantle::diag
