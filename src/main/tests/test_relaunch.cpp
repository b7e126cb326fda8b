// Relaunching: where the running copy is installed, and the relauncher run through the real /bin/sh
// with a harmless stand-in program that writes down how it was started.
#include "main/relaunch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "framework/tests/stand_in_program.h"

namespace vantle::app {
namespace {

namespace fs = std::filesystem;
using test::read_file;

// ---- where the app is installed -------------------------------------------------------------

struct FolderCase {
  const char* name;
  const char* program;
  const char* folder;  // nullptr: not installed
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class AppFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(AppFolderTest, FindsTheFolderTheRunningCopyIsInstalledIn) {
  const FolderCase& c = GetParam();
  auto folder = find_app_folder(c.program);
  if (c.folder == nullptr) {
    EXPECT_FALSE(folder.has_value()) << *folder;
  } else {
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->string(), c.folder);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AppFolderTest,
    testing::Values(
        FolderCase{"installed_copy", "/usr/local/lib/vantle/vantle-desktop", "/usr/local/lib/vantle"},
        FolderCase{"build_tree", "/work/build/app/vantle-desktop", "/work/build/app"},
        FolderCase{"bundle_program", "/Applications/Vantle.app/Contents/MacOS/vantle-desktop",
                   "/Applications/Vantle.app"},
        FolderCase{"nearest_bundle_wins", "/a/Outer.app/b/Inner.app/Contents/MacOS/vantle-desktop",
                   "/a/Outer.app/b/Inner.app"},
        FolderCase{"bundle_itself", "/Applications/Vantle.app", "/Applications/Vantle.app"},
        FolderCase{"capital_extension_is_no_bundle", "/Applications/Vantle.APP/Contents/MacOS/other",
                   nullptr},
        FolderCase{"other_program_outside_any_bundle", "/work/build/app/test_relaunch", nullptr},
        FolderCase{"relative_path", "app/vantle-desktop", nullptr},
        FolderCase{"empty_path", "", nullptr},
        FolderCase{"odd_characters_kept", "/opt/it's \"odd\" $(rm -rf ~) `x`; dir/vantle-desktop",
                   "/opt/it's \"odd\" $(rm -rf ~) `x`; dir"},
        FolderCase{"bundle_with_odd_characters", "/x/My \"$(id)\" App.app/Contents/MacOS/vantle-desktop",
                   "/x/My \"$(id)\" App.app"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(RelaunchCommandTest, PassesTheProgramAsDollarZeroAndNeverInTheScript) {
  const fs::path program = "/opt/$(touch x)/vantle-desktop";
  auto argv = relaunch_command(program, 4242);
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[0], "/bin/sh");
  EXPECT_EQ(argv[1], "-c");
  EXPECT_EQ(argv[2], kRelaunchScript);
  EXPECT_EQ(argv[3], program.string());
  EXPECT_EQ(argv[4], "4242");
}

// ---- the relauncher through the real shell ----------------------------------------------------

// Runs whatever is queued on the main loop, as the app's loop would once the current event is done.
void run_pending_main_loop_turns() {
  while (g_main_context_iteration(nullptr, /*may_block=*/FALSE)) {
  }
}

bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(p) && !read_file(p).empty() && read_file(p).back() == '\n') return true;
    usleep(10'000);
  }
  return false;
}

// The stand-in `vantle-desktop` records its $0, its argument count and the watched process's state.
class RelaunchTest : public test::StandInProgramTest {
 protected:
  void SetUp() override {
    make_stand_in("vantle-relaunch-", "vantle-desktop",
                  "printf '%s\\n%s\\n%s\\n' \"$0\" \"$#\" \"$w\" > \"$VANTLE_TEST_RECORD\"");
  }

  struct Record {
    std::string zero, count, watched;
  };

  // The stand-in's record, line by line.
  Record read_record() const {
    std::istringstream lines(read_file(record_));
    Record r;
    std::getline(lines, r.zero);
    std::getline(lines, r.count);
    std::getline(lines, r.watched);
    return r;
  }

};

TEST_F(RelaunchTest, StartsTheSameProgramOnlyAfterTheOldCopyHasEnded) {
  start_watched();
  bool exit_asked = false;
  RelaunchContext context{[&] { return PathResult{program_, {}}; }, watched_, "/bin/sh",
                          [&] { exit_asked = true; }};
  framework::Reply reply = relaunch_fresh(context);
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_TRUE(reply.value.is_null());
  // The reply goes out before the app is asked to end: the exit waits for a later turn of the loop.
  EXPECT_FALSE(exit_asked);
  run_pending_main_loop_turns();
  EXPECT_TRUE(exit_asked);

  // While the old copy lives, nothing starts: not after a moment, and not after a fixed second either.
  EXPECT_FALSE(wait_for_file(record_, std::chrono::milliseconds(1500)));
  end_watched(/*reap=*/true);
  ASSERT_TRUE(wait_for_file(record_, std::chrono::seconds(10)));
  const auto [zero, count, watched] = read_record();
  EXPECT_EQ(zero, program_.string());  // the path reached the shell unchanged
  EXPECT_EQ(count, "0");
  // Killed then reaped: the shell may look in between and see the zombie, which is ended too.
  EXPECT_TRUE(watched == "gone" || watched == "Z") << watched;
  EXPECT_FALSE(fs::exists(root_ / "INJECTED"));
  EXPECT_FALSE(fs::exists(root_ / "TICKED"));
}

TEST_F(RelaunchTest, TreatsAnOldCopyLeftUnreapedAsEnded) {
  start_watched();
  ASSERT_EQ(start_detached(relaunch_command(program_, watched_)), std::nullopt);
  end_watched(/*reap=*/false);  // its parent has not collected it yet: a zombie, but no longer running
  ASSERT_TRUE(wait_for_file(record_, std::chrono::seconds(10)));
  const auto [zero, count, watched] = read_record();
  EXPECT_EQ(zero, program_.string());
  EXPECT_EQ(watched, "Z");
}

TEST_F(RelaunchTest, AnswersASpawnFailureAndKeepsTheAppRunning) {
  bool exit_asked = false;
  RelaunchContext context{[&] { return PathResult{program_, {}}; }, getpid(),
                          (root_ / "no-such-shell").string(), [&] { exit_asked = true; }};
  framework::Reply reply = relaunch_fresh(context);
  run_pending_main_loop_turns();
  ASSERT_FALSE(reply.ok);
  ASSERT_TRUE(reply.value.is_string());
  EXPECT_NE(reply.value.get<std::string>().find("no-such-shell"), std::string::npos) << reply.value;
  EXPECT_FALSE(exit_asked);
}

TEST_F(RelaunchTest, AnswersWhenTheProgramIsNotInAnAppFolder) {
  bool exit_asked = false;
  RelaunchContext context{[&] { return PathResult{root_ / "test_relaunch", {}}; }, getpid(), "/bin/sh",
                          [&] { exit_asked = true; }};
  framework::Reply reply = relaunch_fresh(context);
  run_pending_main_loop_turns();
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, kNotInstalled);
  EXPECT_FALSE(exit_asked);
}

TEST_F(RelaunchTest, AnswersTheSystemsTextWhenTheProgramPathIsUnavailable) {
  bool exit_asked = false;
  RelaunchContext context{[] { return PathResult{{}, "No such file or directory"}; }, getpid(),
                          "/bin/sh", [&] { exit_asked = true; }};
  framework::Reply reply = relaunch_fresh(context);
  run_pending_main_loop_turns();
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "No such file or directory");
  EXPECT_FALSE(exit_asked);
}

TEST(RunningProgramTest, NamesThisTestProgram) {
  PathResult program = running_program();
  ASSERT_TRUE(program.ok()) << program.error;
  EXPECT_EQ(program.path.filename(), "test_relaunch");
  EXPECT_TRUE(program.path.is_absolute());
}

}  // namespace
}  // namespace vantle::app
