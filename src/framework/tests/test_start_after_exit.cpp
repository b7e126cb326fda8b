// The program's path from its link, and starting a program once a process has ended, through the real
// /bin/sh, with a harmless stand-in program that writes down how it was started and whether the
// watched process was still there.
#include "framework/start_after_exit.h"

#include "framework/own_env.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/stand_in_program.h"

namespace vantle::framework {
namespace {

namespace fs = std::filesystem;
using test::read_file;

TEST(StartAfterExitCommand, PassesProgramPidAndArgumentsOutsideTheScript) {
  const std::vector<std::string> argv{"/opt/$(touch x)/vantle-desktop", "--automation", "a b", ""};
  EXPECT_EQ(start_after_exit_command(argv, 4242),
            (std::vector<std::string>{"/bin/sh", "-c", std::string(kStartAfterExitScript),
                                      "/opt/$(touch x)/vantle-desktop", "4242", "--automation", "a b", ""}));
  EXPECT_EQ(start_after_exit_command({"/p"}, 7, "/usr/bin/dash"),
            (std::vector<std::string>{"/usr/bin/dash", "-c", std::string(kStartAfterExitScript), "/p", "7"}));
}

TEST(ProgramFromLinkText, DropsTheMarkOfAProgramReplacedByAnUpdate) {
  EXPECT_EQ(program_from_link_text("/opt/vantle/vantle-desktop (deleted)"), "/opt/vantle/vantle-desktop");
  EXPECT_EQ(program_from_link_text("/opt/vantle/vantle-desktop"), "/opt/vantle/vantle-desktop");
  EXPECT_EQ(program_from_link_text("/opt/my (deleted) dir/vantle-desktop"), "/opt/my (deleted) dir/vantle-desktop");
}

// The record is complete once its last line, the watched process's state, is there.
bool wait_for_record(const fs::path& p, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = fs::exists(p) ? read_file(p) : std::string();
    if (text.find("watched=") != std::string::npos && text.back() == '\n') return true;
    usleep(10'000);
  }
  return false;
}

// The stand-in records $0, each argument and the watched process's state.
class StartAfterExitTest : public test::StandInProgramTest {
 protected:
  void SetUp() override {
    make_stand_in("vantle-start-after-exit-", "program",
                  "{ printf '0=%s\\n' \"$0\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;\n"
                  "  printf 'watched=%s\\n' \"$w\"; } > \"$VANTLE_TEST_RECORD\"");
  }
};

TEST_F(StartAfterExitTest, StartsTheProgramWithItsArgumentsOnlyOnceTheProcessHasEnded) {
  start_watched();
  const std::vector<std::string> argv{program_.string(), "--automation", "two words", "$(touch nope)", ""};
  ASSERT_EQ(start_detached(start_after_exit_command(argv, watched_)), std::nullopt);

  // While the process lives, nothing starts.
  EXPECT_FALSE(wait_for_record(record_, std::chrono::milliseconds(1000)));
  end_watched(/*reap=*/true);
  ASSERT_TRUE(wait_for_record(record_, std::chrono::seconds(10)));
  EXPECT_EQ(read_file(record_), "0=" + program_.string() +
                                    "\narg=--automation\narg=two words\narg=$(touch nope)\narg=\nwatched=gone\n");
  EXPECT_FALSE(fs::exists(root_ / "INJECTED"));
}

TEST_F(StartAfterExitTest, AnswersTheSystemsTextWhenTheShellCannotStart) {
  const auto error = start_detached(start_after_exit_command({program_.string()}, getpid(),
                                                             (root_ / "no-such-shell").string()));
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("no-such-shell"), std::string::npos) << *error;
}

// The variables the app sets for itself and its web processes stay out of the programs it starts; the
// user's own, even of the same names, go through.
TEST(OwnEnvironment, StaysOutOfStartedPrograms) {
  const fs::path record = fs::temp_directory_path() / ("vantle-own-env-" + std::to_string(getpid()));
  fs::remove(record);
  setenv("VANTLE_TEST_USERS", "theirs", 1);
  setenv("VANTLE_TEST_KEPT", "theirs", 1);
  set_own_env("VANTLE_TEST_OURS", "ours", true);
  set_own_env("VANTLE_TEST_KEPT", "ours", false);  // already the user's: stays theirs
  set_own_env("VANTLE_TEST_DROPPED", "ours", true);
  unset_own_env("VANTLE_TEST_DROPPED");
  unset_own_env("VANTLE_TEST_USERS");  // not ours to take back
  EXPECT_STREQ(getenv("VANTLE_TEST_OURS"), "ours");
  EXPECT_STREQ(getenv("VANTLE_TEST_KEPT"), "theirs");
  EXPECT_EQ(getenv("VANTLE_TEST_DROPPED"), nullptr);
  EXPECT_STREQ(getenv("VANTLE_TEST_USERS"), "theirs");

  const std::string script = "printf '%s %s %s\\n' \"${VANTLE_TEST_OURS-unset}\" \"${VANTLE_TEST_KEPT-unset}\" "
                             "\"${VANTLE_TEST_USERS-unset}\" > '" + record.string() + ".part' && mv '" + record.string() +
                             ".part' '" + record.string() + "'";
  ASSERT_EQ(start_detached({"/bin/sh", "-c", script}), std::nullopt);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) usleep(10'000);
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(read_file(record), "unset theirs theirs\n");
  fs::remove(record);

  GAppLaunchContext* launch = launch_context_for_others();
  char** env = g_app_launch_context_get_environment(launch);
  EXPECT_EQ(g_environ_getenv(env, "VANTLE_TEST_OURS"), nullptr);
  EXPECT_STREQ(g_environ_getenv(env, "VANTLE_TEST_KEPT"), "theirs");
  g_strfreev(env);
  g_object_unref(launch);
}

// A search path the app leads with a folder of its own: its web processes get it, every other program
// it starts gets the path the user had (or none), and taking it back leaves exactly that.
TEST(OwnEnvironment, PathsGoBackToTheUsersValue) {
  setenv("VANTLE_TEST_PATH", "/users/a:/users/b", 1);
  unsetenv("VANTLE_TEST_NEW_PATH");
  prepend_own_path("VANTLE_TEST_PATH", "/app/x");
  prepend_own_path("VANTLE_TEST_NEW_PATH", "/app/y");
  EXPECT_STREQ(getenv("VANTLE_TEST_PATH"), "/app/x:/users/a:/users/b");
  EXPECT_STREQ(getenv("VANTLE_TEST_NEW_PATH"), "/app/y");

  char** env = environ_for_others();
  EXPECT_STREQ(g_environ_getenv(env, "VANTLE_TEST_PATH"), "/users/a:/users/b");
  EXPECT_EQ(g_environ_getenv(env, "VANTLE_TEST_NEW_PATH"), nullptr);
  g_strfreev(env);
  GAppLaunchContext* launch = launch_context_for_others();
  env = g_app_launch_context_get_environment(launch);
  EXPECT_STREQ(g_environ_getenv(env, "VANTLE_TEST_PATH"), "/users/a:/users/b");
  EXPECT_EQ(g_environ_getenv(env, "VANTLE_TEST_NEW_PATH"), nullptr);
  g_strfreev(env);
  g_object_unref(launch);

  // Offered again, the folder leads the user's value once, not twice.
  prepend_own_path("VANTLE_TEST_PATH", "/app/x");
  EXPECT_STREQ(getenv("VANTLE_TEST_PATH"), "/app/x:/users/a:/users/b");

  unset_own_env("VANTLE_TEST_PATH");
  unset_own_env("VANTLE_TEST_NEW_PATH");
  EXPECT_STREQ(getenv("VANTLE_TEST_PATH"), "/users/a:/users/b");
  EXPECT_EQ(getenv("VANTLE_TEST_NEW_PATH"), nullptr);
}

}  // namespace
}  // namespace vantle::framework
