// The app's own folders are its user's alone, whatever the process's file-creation mask.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/private_folder.h"

namespace vantle::framework {
namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

TEST(PrivateFolder, MakesEachMissingFolderForTheUserAlone) {
  char tmpl[] = "/tmp/vantle-private-XXXXXX";
  const fs::path root = ::mkdtemp(tmpl);
  const mode_t before = ::umask(0);
  EXPECT_TRUE(make_private_folder((root / "state/com.vantle.desktop").string()));
  EXPECT_EQ(mode_of(root / "state"), fs::perms::owner_all);
  EXPECT_EQ(mode_of(root / "state/com.vantle.desktop"), fs::perms::owner_all);

  // One there already, open to others, is closed to them; the folder above it is not the app's.
  fs::create_directories(root / "data/com.vantle.desktop");
  fs::permissions(root / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root / "data/com.vantle.desktop", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(make_private_folder((root / "data/com.vantle.desktop").string()));
  EXPECT_EQ(mode_of(root / "data/com.vantle.desktop"), fs::perms::owner_all);
  EXPECT_NE(mode_of(root / "data"), fs::perms::owner_all);

  // A file where the folder should be is no folder.
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(make_private_folder((root / "file").string()));
  EXPECT_FALSE(make_private_folder((root / "file/below").string()));
  EXPECT_FALSE(make_private_folder(""));
  ::umask(before);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vantle::framework
