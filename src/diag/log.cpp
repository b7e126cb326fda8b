/*
 * Formats messages as UTC-stamped lines and appends them to one of two process-wide log files.
 * Each write copies the path, moves an oversized file aside, then opens, appends and closes, so
 * nothing stays open between lines. The mutex guards only the path, not the file work. A line that
 * cannot be written is dropped silently, and the free functions at the end forward to the link's
 * log.
 */
#include "diag/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>

namespace vantle::diag {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Counts from 1 March of year 0 instead, so that a leap day falls at the end of its year. Day 0
  // becomes 719468: era 4, yoe 369, doy 306, mp 10, which gives 1970-01-01.
  z += 719468;
  // Division truncates towards zero, so negative days are shifted first to round down to the right
  // 400-year era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Debug: return "DEBUG";
  }
  return "INFO";
}

std::string format_log_time(std::int64_t unix_ms) {
  // Without the clamp, the division and remainder below would give negative clock parts.
  if (unix_ms < 0) unix_ms = 0;
  const std::int64_t days = unix_ms / 86'400'000;
  const std::int64_t in_day = unix_ms % 86'400'000;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  const auto hour = static_cast<int>(in_day / 3'600'000);
  const auto minute = static_cast<int>(in_day / 60'000 % 60);
  const auto second = static_cast<int>(in_day / 1000 % 60);
  const auto milli = static_cast<int>(in_day % 1000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d.%03dZ", static_cast<long long>(year), month,
                day, hour, minute, second, milli);
  return buf;
}

std::string format_log_line(std::int64_t unix_ms, LogLevel level, std::string_view message) {
  std::string line = format_log_time(unix_ms);
  line += ' ';
  std::string_view name = level_name(level);
  line += name;
  // The sizes are unsigned, so a name longer than five characters would wrap the difference
  // without this test.
  line.append(name.size() < 5 ? 5 - name.size() : 0, ' ');
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

void LogFile::set_path(std::filesystem::path path) {
  // The log tells what the user did and when: only they read it, and a file an earlier version left
  // readable to others is made theirs alone too.
  struct stat existing {};
  // Only a regular file owned by this user is changed, and only the owner's bits survive: 0644
  // becomes 0600. An empty path fails stat and skips this.
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && (existing.st_mode & 077) != 0 &&
      existing.st_uid == ::getuid())
    ::chmod(path.c_str(), existing.st_mode & 0700);
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

std::filesystem::path LogFile::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void LogFile::write_at(std::int64_t unix_ms, LogLevel level, std::string_view message) const {
  // Working on a copy frees the lock before the disk is touched; if set_path runs meanwhile, this
  // line still goes to the former file.
  const std::filesystem::path path = this->path();
  if (path.empty()) return;

  std::error_code ec;
  // A file that does not exist yet sets ec, which skips the move and leaves its creation to open.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kRotateAboveBytes) {
    std::filesystem::rename(path, path.parent_path() / old_name_, ec);  // failure ignored
  }

  const std::string line = format_log_line(unix_ms, level, message);
  // O_CREAT makes the file but not its folder, so a deleted folder means a dropped line. O_CLOEXEC
  // keeps the descriptor out of programs started meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One append-mode write per line, so lines from different threads never interleave.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

void LogFile::write(LogLevel level, std::string_view message) const {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  write_at(ms, level, message);
}

LogFile& busy_bar_log() {
  // Never deleted, so code that runs during static destruction can still log.
  static LogFile* log = new LogFile(kOldLogFileName);  // lives as long as the process
  return *log;
}

LogFile& app_log() {
  static LogFile* log = new LogFile(kOldAppLogFileName);
  return *log;
}

void set_log_path(std::filesystem::path path) { busy_bar_log().set_path(std::move(path)); }

std::filesystem::path log_path() { return busy_bar_log().path(); }

void write_log_at(std::int64_t unix_ms, LogLevel level, std::string_view message) {
  busy_bar_log().write_at(unix_ms, level, message);
}

void write_log(LogLevel level, std::string_view message) { busy_bar_log().write(level, message); }

}  // namespace vantle::diag
