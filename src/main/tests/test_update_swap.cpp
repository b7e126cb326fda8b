// After an update swapped the app folder under a running copy, the copy still knows its place (the
// system's own link then names the removed old folder), and its relaunch starts the new copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "framework/update/install.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UpdateSwap, TheRunningCopyRelaunchesTheNewCopyFromItsRecordedPlace) {
  const fs::path root = fs::temp_directory_path() / ("vantle-swap-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path app = root / "lib" / "vantle";
  fs::create_directories(app);
  fs::copy_file(VANTLE_SWAP_PROBE, app / "vantle-desktop");
  const fs::path record = root / "record";
  setenv("VANTLE_TEST_RECORD", record.c_str(), 1);

  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    const std::string program = (app / "vantle-desktop").string();
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  FILE* out = fdopen(from_child[0], "r");
  char line[4096];
  ASSERT_TRUE(fgets(line, sizeof line, out));
  EXPECT_STREQ(line, "ready\n");

  // The update: a new copy (here a script that writes down how it was started) swapped in, the old
  // copy removed while it still runs.
  const fs::path staging = app.parent_path() / ".vantle.update-test";
  fs::create_directories(staging);
  std::ofstream(staging / "vantle-desktop") << "#!/bin/sh\necho \"new copy at $0\" > \"$VANTLE_TEST_RECORD\"\n";
  fs::permissions(staging / "vantle-desktop", fs::perms(0755));
  ASSERT_EQ(vantle::framework::update::exchange_folders(staging, app), std::nullopt);
  fs::remove_all(staging);
  std::error_code ec;
  const std::string system_link = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec).string();
  EXPECT_NE(system_link.find(".vantle.update-test"), std::string::npos) << system_link;

  ASSERT_EQ(write(to_child[1], "go\n", 3), 3);
  ASSERT_TRUE(fgets(line, sizeof line, out));
  EXPECT_EQ(std::string(line), (app / "vantle-desktop").string() + "\n");
  ASSERT_TRUE(fgets(line, sizeof line, out));
  EXPECT_EQ(std::string(line), app.string() + "\n");
  ASSERT_TRUE(fgets(line, sizeof line, out));
  EXPECT_STREQ(line, "relaunching\n");
  fclose(out);
  close(to_child[1]);
  int status = 0;
  waitpid(child, &status, 0);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The shell makes the record as it opens it for the echo: wait for the whole line, not the file.
  while (!read(record).ends_with('\n') && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read(record), "new copy at " + (app / "vantle-desktop").string() + "\n");
  fs::remove_all(root);
}

}  // namespace
