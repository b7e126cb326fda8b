#pragma once
// The BUSY Bar link's diagnostics log: one plain-text file, one line per message, moved aside to
// "busy-bar.old.log" once it grows past a megabyte.

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// "2026-03-03 14:05:09.042Z" for the given milliseconds since 1970 (UTC, proleptic Gregorian);
// a time before 1970 is written as 1970-01-01 00:00:00.000Z.
std::string format_log_time(std::int64_t unix_ms);

// One whole line, line feed included: time, level padded to five characters, message.
std::string format_log_line(std::int64_t unix_ms, LogLevel level, std::string_view message);

// Points the log at a file; an empty path silences it. Safe from any thread.
void set_log_path(std::filesystem::path path);
std::filesystem::path log_path();

// Appends one line stamped with the system clock. Never fails towards its caller.
void write_log(LogLevel level, std::string_view message);

// The same with the time given, for callers (and tests) that hold their own clock.
void write_log_at(std::int64_t unix_ms, LogLevel level, std::string_view message);

}  // namespace vantle::diag
