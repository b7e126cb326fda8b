#include "diag/log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vantle::diag::LogLevel;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The two logs, each by the names it is written under.
struct Which {
  const char* name;
  std::string_view file;
  std::string_view old_file;
  vantle::diag::LogFile& (*log)();
};

// A fresh folder per test, the log under test pointed into it; its path is reset afterwards so no
// test writes into another's.
class EachLog : public ::testing::TestWithParam<Which> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantle-diag-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ / GetParam().file;
    log().set_path(path_);
  }
  void TearDown() override {
    log().set_path({});
    fs::remove_all(dir_);
  }
  vantle::diag::LogFile& log() const { return GetParam().log(); }
  fs::path old_path() const { return dir_ / GetParam().old_file; }
  fs::path dir_;
  fs::path path_;
};

}  // namespace

struct TimeCase {
  std::int64_t unix_ms;
  const char* text;
};

class LogTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LogTime, WritesUtcWithTruncatedMilliseconds) {
  EXPECT_EQ(vantle::diag::format_log_time(GetParam().unix_ms), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, LogTime,
    ::testing::Values(TimeCase{0, "1970-01-01 00:00:00.000Z"},
                      TimeCase{-1, "1970-01-01 00:00:00.000Z"},            // before 1970 clamps
                      TimeCase{1772514309042, "2026-03-03 05:05:09.042Z"},
                      TimeCase{1772600767089, "2026-03-04 05:06:07.089Z"},
                      TimeCase{951782400000, "2000-02-29 00:00:00.000Z"},   // leap day of a 400-year
                      TimeCase{4107542399999, "2100-02-28 23:59:59.999Z"},  // 2100 is no leap year
                      TimeCase{253402300799999, "9999-12-31 23:59:59.999Z"},
                      TimeCase{253402300800000, "10000-01-01 00:00:00.000Z"}));

struct LineCase {
  LogLevel level;
  const char* line;
};

class LogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLine, PadsTheLevelToFiveCharacters) {
  EXPECT_EQ(vantle::diag::format_log_line(1772600767089, GetParam().level, "hello"), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLine,
                         ::testing::Values(LineCase{LogLevel::Warn, "2026-03-04 05:06:07.089Z WARN  hello\n"},
                                           LineCase{LogLevel::Info, "2026-03-04 05:06:07.089Z INFO  hello\n"},
                                           LineCase{LogLevel::Debug, "2026-03-04 05:06:07.089Z DEBUG hello\n"}));

namespace {

// Every file and folder under `dir`, as paths relative to it.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  return out;
}

}  // namespace

// With no path the log writes nowhere: not into the working folder, not under HOME or the state
// folder, and not into the file it pointed at before the path was cleared.
TEST(LogPath, WritesNothingBeforeAPathIsSet) {
  char tmpl[] = "/tmp/vantle-diag-nopath-XXXXXX";
  const fs::path root = ::mkdtemp(tmpl);
  const fs::path work = root / "work", home = root / "home", state = root / "state", before = root / "before";
  for (const auto& d : {work, home, state, before}) fs::create_directories(d);
  const fs::path old_cwd = fs::current_path();
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* old_state = std::getenv("XDG_STATE_HOME");
  const std::string old_state_value = old_state ? old_state : "";
  fs::current_path(work);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);

  // A path that was set and then cleared: the old file must not grow.
  vantle::diag::set_log_path(before / "busy-bar.log");
  vantle::diag::write_log_at(0, LogLevel::Info, "kept");
  vantle::diag::set_log_path({});
  EXPECT_TRUE(vantle::diag::log_path().empty());
  EXPECT_NO_THROW(vantle::diag::write_log(LogLevel::Info, "dropped"));
  EXPECT_NO_THROW(vantle::diag::write_log(LogLevel::Warn, "dropped"));
  EXPECT_NO_THROW(vantle::diag::write_log_at(1772600767089, LogLevel::Debug, "dropped"));

  EXPECT_EQ(files_under(work), std::vector<std::string>{});
  EXPECT_EQ(files_under(home), std::vector<std::string>{});
  EXPECT_EQ(files_under(state), std::vector<std::string>{});
  EXPECT_EQ(files_under(before), std::vector<std::string>{"busy-bar.log"});
  EXPECT_EQ(read_all(before / "busy-bar.log"), "1970-01-01 00:00:00.000Z INFO  kept\n");

  fs::current_path(old_cwd);
  ::setenv("HOME", old_home.c_str(), 1);
  if (old_state)
    ::setenv("XDG_STATE_HOME", old_state_value.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  fs::remove_all(root);
}

TEST_P(EachLog, AppendsOneLinePerMessage) {
  log().write_at(1772600767089, LogLevel::Info, "one");
  log().write_at(1772600767090, LogLevel::Debug, "two");
  EXPECT_EQ(read_all(path_),
            "2026-03-04 05:06:07.089Z INFO  one\n"
            "2026-03-04 05:06:07.090Z DEBUG two\n");
}

TEST_P(EachLog, StampsLinesWithTheSystemClock) {
  log().write(LogLevel::Warn, "now");
  const std::string text = read_all(path_);
  ASSERT_EQ(text.size(), std::string("2026-03-04 05:06:07.089Z WARN  now\n").size());
  EXPECT_EQ(text.substr(23), "Z WARN  now\n");
}

TEST_P(EachLog, KeepsAFileOfExactlyTheLimitAndMovesOneByteMoreAside) {
  std::ofstream(path_, std::ios::binary) << std::string(vantle::diag::kRotateAboveBytes, 'a');
  log().write_at(0, LogLevel::Info, "kept");
  EXPECT_FALSE(fs::exists(old_path()));
  EXPECT_EQ(fs::file_size(path_), vantle::diag::kRotateAboveBytes + std::string("1970-01-01 00:00:00.000Z INFO  kept\n").size());

  fs::resize_file(path_, vantle::diag::kRotateAboveBytes + 1);
  log().write_at(0, LogLevel::Info, "fresh");
  EXPECT_EQ(fs::file_size(old_path()), vantle::diag::kRotateAboveBytes + 1);
  EXPECT_EQ(read_all(path_), "1970-01-01 00:00:00.000Z INFO  fresh\n");
}

TEST_P(EachLog, ASecondRotationReplacesTheOlderFile) {
  std::ofstream(old_path()) << "oldest";
  std::ofstream(path_, std::ios::binary) << std::string(vantle::diag::kRotateAboveBytes + 5, 'b');
  log().write_at(0, LogLevel::Info, "next");
  EXPECT_EQ(fs::file_size(old_path()), vantle::diag::kRotateAboveBytes + 5);
}

// Whatever the process's mask, the log is its user's alone: a new file, and one an earlier version
// left readable to others once the log is pointed at it.
TEST_P(EachLog, KeepsTheFileToItsUser) {
  const mode_t before = ::umask(0);
  log().write_at(0, LogLevel::Info, "new");
  EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  log().set_path({});
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  log().set_path(path_);
  ::umask(before);
  EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  log().write_at(0, LogLevel::Info, "kept");
  EXPECT_EQ(read_all(path_), "1970-01-01 00:00:00.000Z INFO  new\n1970-01-01 00:00:00.000Z INFO  kept\n");
}

TEST_P(EachLog, DropsTheLineWhenTheFolderWasDeleted) {
  fs::remove_all(dir_);
  log().write(LogLevel::Warn, "lost");
  EXPECT_FALSE(fs::exists(dir_));  // the folder is not made again
  fs::create_directories(dir_);     // for TearDown
}

INSTANTIATE_TEST_SUITE_P(
    Logs, EachLog,
    ::testing::Values(Which{"BusyBar", vantle::diag::kLogFileName, vantle::diag::kOldLogFileName, &vantle::diag::busy_bar_log},
                      Which{"App", vantle::diag::kAppLogFileName, vantle::diag::kOldAppLogFileName, &vantle::diag::app_log}),
    [](const ::testing::TestParamInfo<Which>& info) { return std::string(info.param.name); });

// The BUSY Bar link's own names reach its file, and the two logs, side by side in one folder, keep
// their lines apart: only the link writes into busy-bar.log.
TEST(LogFiles, KeepTheirLinesApart) {
  char tmpl[] = "/tmp/vantle-diag-both-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  vantle::diag::set_log_path(dir / vantle::diag::kLogFileName);
  vantle::diag::app_log().set_path(dir / vantle::diag::kAppLogFileName);
  EXPECT_EQ(vantle::diag::log_path(), dir / "busy-bar.log");
  vantle::diag::write_log_at(0, LogLevel::Info, "from the bar");
  vantle::diag::app_log().write_at(0, LogLevel::Info, "from the app");
  EXPECT_EQ(read_all(dir / "busy-bar.log"), "1970-01-01 00:00:00.000Z INFO  from the bar\n");
  EXPECT_EQ(read_all(dir / "vantle.log"), "1970-01-01 00:00:00.000Z INFO  from the app\n");
  vantle::diag::set_log_path({});
  vantle::diag::app_log().set_path({});
  fs::remove_all(dir);
}
