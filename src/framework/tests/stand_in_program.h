// What the tests of starting a program after a process has ended share: a folder whose name the shell
// would act on if it were ever part of a script's text, a harmless stand-in program in it that writes
// down how it was started and whether the watched process was still there, and that watched process.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vantle::test {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StandInProgramTest : public testing::Test {
 protected:
  // Makes the odd folder under a fresh root named after `prefix` and the running test, and the
  // stand-in `program_name` in it. `record` is the shell text that writes the record to
  // "$VANTLE_TEST_RECORD"; `$w` holds the watched process's state ("gone", or its /proc state letter).
  void make_stand_in(std::string_view prefix, std::string_view program_name, std::string_view record) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / (std::string(prefix) + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    folder_ = root_ / ("it's \"odd\" $(touch " + (root_ / "INJECTED").string() + ") `touch " +
                       (root_ / "TICKED").string() + "`; dir");
    fs::create_directories(folder_);
    program_ = folder_ / program_name;
    record_ = root_ / "record.txt";
    // The state is read once: a process reaped between a look for its file and the read of it is
    // "gone", never an empty state (a loaded machine's shell can be that slow).
    std::ofstream(program_) << "#!/bin/sh\n"
                               "w=gone\n"
                               "s=$(cat \"/proc/$VANTLE_TEST_WATCHED/stat\" 2>/dev/null)\n"
                               "if [ -n \"$s\" ]; then\n"
                               "  w=${s##*) }; w=${w%% *}\n"
                               "fi\n"
                            << record << "\n";
    fs::permissions(program_, fs::perms::owner_all);
    setenv("VANTLE_TEST_RECORD", record_.c_str(), 1);
  }

  void TearDown() override {
    if (watched_ > 0) {
      kill(watched_, SIGKILL);
      waitpid(watched_, nullptr, 0);
    }
    std::filesystem::remove_all(root_);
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

  // Ends the watched process; `reap` collects it, otherwise it stays a zombie.
  void end_watched(bool reap) {
    kill(watched_, SIGKILL);
    if (reap) {
      waitpid(watched_, nullptr, 0);
      watched_ = 0;
    }
  }

  std::filesystem::path root_, folder_, program_, record_;
  pid_t watched_ = 0;
};

}  // namespace vantle::test
