// What a GLib message leaves in the program's own log, and the log's first line.
#include "main/app_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using vantle::app::glib_log_entry;
using vantle::diag::LogLevel;

namespace {

struct EntryCase {
  const char* name;
  GLogLevelFlags level;
  const char* domain;
  const char* message;
  bool kept;
  LogLevel as;
  const char* text;
};

class GlibEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(GlibEntry, KeepsWhatGlibWouldShow) {
  const auto& c = GetParam();
  const auto entry = glib_log_entry(c.level, c.domain, c.message);
  ASSERT_EQ(entry.has_value(), c.kept);
  if (!c.kept) return;
  EXPECT_EQ(entry->first, c.as);
  EXPECT_EQ(entry->second, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GlibEntry,
    ::testing::Values(
        EntryCase{"Warning", G_LOG_LEVEL_WARNING, "Gtk", "no theme", true, LogLevel::Warn, "Gtk: no theme"},
        EntryCase{"Critical", G_LOG_LEVEL_CRITICAL, "GLib-GObject", "bad cast", true, LogLevel::Warn, "GLib-GObject: bad cast"},
        EntryCase{"FatalError", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL), "", "gone", true, LogLevel::Warn, "gone"},
        EntryCase{"Message", G_LOG_LEVEL_MESSAGE, "", "pages draw in software", true, LogLevel::Info, "pages draw in software"},
        EntryCase{"SeveralLines", G_LOG_LEVEL_WARNING, "WebKit", "one\ntwo\r\nthree", true, LogLevel::Warn, "WebKit: one two  three"},
        EntryCase{"Info", G_LOG_LEVEL_INFO, "Gtk", "chatter", false, LogLevel::Info, ""},
        EntryCase{"Debug", G_LOG_LEVEL_DEBUG, "Gtk", "chatter", false, LogLevel::Info, ""}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The log's folder is made with its parents; the first line names the version and this process, and
// a GLib message of the program lands after it. (The writer is installed once per process, so this
// is the one test here that starts the log.)
TEST(AppLog, MakesItsFolderAndNotesTheStartAndGlibMessages) {
  char tmpl[] = "/tmp/vantle-app-log-XXXXXX";
  const fs::path root = ::mkdtemp(tmpl);
  const fs::path folder = root / "state" / "com.vantle.desktop";
  vantle::app::start_app_log(folder, "1.2.3");
  g_message("pages draw in %s", "software");
  g_log("Gtk", G_LOG_LEVEL_WARNING, "no theme %d", 7);
  g_debug("not kept");
  const std::string text = read_all(folder / "vantle.log");
  const std::string started = "INFO  Vantle 1.2.3 started (process " + std::to_string(::getpid()) + ")\n";
  const auto first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.substr(24, first + 1 - 24), " " + started);
  EXPECT_NE(text.find("Z INFO  pages draw in software\n"), std::string::npos);
  EXPECT_NE(text.find("Z WARN  Gtk: no theme 7\n"), std::string::npos);
  EXPECT_EQ(text.find("not kept"), std::string::npos);
  vantle::diag::app_log().set_path({});
  fs::remove_all(root);
}

}  // namespace
