// The program's path from its link, and starting a program once a process has ended, through the real
// /bin/sh, with a harmless stand-in program that writes down how it was started and whether the
// watched process was still there.
#include "framework/start_after_exit.h"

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

namespace vantle::framework {
namespace {

namespace fs = std::filesystem;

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

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

// A folder whose name the shell would act on if it were ever part of a script's text, holding a
// stand-in program that records $0, each argument and the watched process's state.
class StartAfterExitTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vantle-start-after-exit-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    folder_ = root_ / ("it's \"odd\" $(touch " + (root_ / "INJECTED").string() + "); dir");
    fs::create_directories(folder_);
    program_ = folder_ / "program";
    record_ = root_ / "record.txt";
    std::ofstream(program_) << "#!/bin/sh\n"
                               "w=gone\n"
                               "if [ -r \"/proc/$VANTLE_TEST_WATCHED/stat\" ]; then\n"
                               "  s=$(cat \"/proc/$VANTLE_TEST_WATCHED/stat\"); w=${s##*) }; w=${w%% *}\n"
                               "fi\n"
                               "{ printf '0=%s\\n' \"$0\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;\n"
                               "  printf 'watched=%s\\n' \"$w\"; } > \"$VANTLE_TEST_RECORD\"\n";
    fs::permissions(program_, fs::perms::owner_all);
    setenv("VANTLE_TEST_RECORD", record_.c_str(), 1);
  }

  void TearDown() override {
    if (watched_ > 0) {
      kill(watched_, SIGKILL);
      waitpid(watched_, nullptr, 0);
    }
    fs::remove_all(root_);
  }

  // A process standing in for the copy that is ending.
  void start_watched() {
    watched_ = fork();
    ASSERT_GE(watched_, 0);
    if (watched_ == 0) {
      for (;;) pause();
    }
    setenv("VANTLE_TEST_WATCHED", std::to_string(watched_).c_str(), 1);
  }

  fs::path root_, folder_, program_, record_;
  pid_t watched_ = 0;
};

TEST_F(StartAfterExitTest, StartsTheProgramWithItsArgumentsOnlyOnceTheProcessHasEnded) {
  start_watched();
  const std::vector<std::string> argv{program_.string(), "--automation", "two words", "$(touch nope)", ""};
  ASSERT_EQ(start_detached(start_after_exit_command(argv, watched_)), std::nullopt);

  // While the process lives, nothing starts.
  EXPECT_FALSE(wait_for_record(record_, std::chrono::milliseconds(1000)));
  kill(watched_, SIGKILL);
  waitpid(watched_, nullptr, 0);
  watched_ = 0;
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

}  // namespace
}  // namespace vantle::framework
