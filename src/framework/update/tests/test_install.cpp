// Unpacking an update archive and putting it in place of the app folder: the archives refused, a
// failure at each step leaving the folder as it was, the swap itself, and the sweep of leftovers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/update/archive.h"
#include "framework/update/install.h"

namespace vantle::framework::update {
namespace {

namespace fs = std::filesystem;

// The defaults make {"vantle-desktop", "d"} an executable regular file, so a table row spells out
// only what differs from that.
struct Entry {
  std::string path;
  std::string content;  // for files
  mode_t type = AE_IFREG;
  mode_t perm = 0755;
  std::string link{};   // symlink target, or hard link target with `hard`
  bool hard = false;
};

// Writes the entries as a gzipped tar exactly as given, absolute and ".." paths included, so that
// hostile archives can be built. It returns void because ASSERT_EQ needs that; a failed open ends
// this function but not its caller.
void make_archive(const fs::path& out, const std::vector<Entry>& entries) {
  struct archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, out.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    if (e.hard) archive_entry_set_hardlink(entry, e.link.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    // The size in the header has to agree with the data written after it. Links, folders, devices
    // and pipes carry no data, so theirs is 0.
    archive_entry_set_size(entry, e.type == AE_IFREG && !e.hard ? static_cast<la_int64_t>(e.content.size()) : 0);
    archive_write_header(a, entry);
    if (e.type == AE_IFREG && !e.hard) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// catches a missing file.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under a folder with its bytes and permission bits: "byte-identical" made checkable.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto rel = fs::relative(e.path(), folder).string();
    // Permissions are written in decimal: a 0755 file holding "desktop old" becomes "493:desktop
    // old", and a folder becomes its number with ":dir". A changed mode therefore shows up as much
    // as a changed byte.
    const auto perms = std::to_string(static_cast<int>(e.status().permissions()));
    out[rel] = e.is_regular_file() ? perms + ":" + read(e.path()) : perms + ":dir";
  }
  return out;
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted. A dot sorts before letters, which
  // puts hidden leftovers ahead of "vantle".
  std::sort(names.begin(), names.end());
  return names;
}

// The programs an update must hold as executable files at the top of the archive.
const std::vector<std::string> kPrograms = {"vantle-desktop", "vantle-apple"};

// An archive that installs. The version goes into the contents so that old and new copies can be
// told apart, and the sound file is 0644 so that lost or added execute bits are noticed.
std::vector<Entry> good_update(const std::string& version = "new") {
  return {{"./", "", AE_IFDIR},
          {"./vantle-desktop", "desktop " + version, AE_IFREG, 0755},
          {"./vantle-apple", "apple " + version, AE_IFREG, 0755},
          {"./sounds/", "", AE_IFDIR},
          {"./sounds/bell.wav", "bell " + version, AE_IFREG, 0644}};
}

// Gives each test its own app folder at lib/vantle below a temporary root. The lib level lets a
// test list what an install leaves beside the app folder.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs and tests apart. For a table row the name
    // contains a slash, which create_directories below turns into one more folder level.
    root_ = fs::temp_directory_path() /
            ("vantle-install-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    app_ = root_ / "lib" / "vantle";
    fs::create_directories(app_ / "sounds");
    std::ofstream(app_ / "vantle-desktop") << "desktop old";
    std::ofstream(app_ / "vantle-apple") << "apple old";
    std::ofstream(app_ / "sounds" / "bell.wav") << "bell old";
    // Files made by ofstream have no execute bit, so it is set here, before the snapshot that
    // later comparisons rely on.
    fs::permissions(app_ / "vantle-desktop", fs::perms(0755));
    fs::permissions(app_ / "vantle-apple", fs::perms(0755));
    before_ = snapshot(app_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path archive(const std::vector<Entry>& entries) {
    // The archive lies beside the app folder under a download's name. Because expect_untouched
    // allows nothing but "vantle" there, a refused install has to delete its archive as well as
    // its unpacked folder.
    const fs::path p = root_ / "lib" / ".vantle.download-test";
    make_archive(p, entries);
    return p;
  }
  void expect_untouched() {
    EXPECT_EQ(snapshot(app_), before_);
    EXPECT_EQ(listing(app_.parent_path()), std::vector<std::string>{"vantle"}) << "nothing left beside the app folder";
  }

  fs::path root_, app_;
  std::map<std::string, std::string> before_;
};

TEST_F(Install, PutsTheNewCopyInPlaceAndRemovesTheOld) {
  const auto from = archive(good_update());
  EXPECT_EQ(install_update(from, app_, kPrograms), std::nullopt);
  EXPECT_EQ(read(app_ / "vantle-desktop"), "desktop new");
  EXPECT_EQ(read(app_ / "vantle-apple"), "apple new");
  EXPECT_EQ(read(app_ / "sounds" / "bell.wav"), "bell new");
  // The execute bits must come through from the archive: set on the program, clear on the sound
  // file.
  EXPECT_NE(fs::status(app_ / "vantle-desktop").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(app_ / "sounds" / "bell.wav").permissions() & fs::perms::owner_exec, fs::perms::none);
  // Neither the archive nor the old copy may remain.
  EXPECT_EQ(listing(app_.parent_path()), std::vector<std::string>{"vantle"});
}

// One refused archive: the name also labels the test, and text_part must occur in the refusal, so
// that a row cannot pass for some other reason.
struct Refusal {
  const char* name;
  std::vector<Entry> entries;
  const char* text_part;
};

class RefusedArchives : public Install, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedArchives, LeaveTheFolderAsItWas) {
  const auto& r = GetParam();
  // Where "./sounds/../../../outside" would land if followed from an unpack folder beside the app:
  // out of sounds, then up to lib, then up to the root. "../outside" would land in lib instead,
  // where expect_untouched would find it.
  const fs::path outside = root_ / "outside";
  const auto from = archive(r.entries);
  const auto failure = install_update(from, app_, kPrograms);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find(r.text_part), std::string::npos) << *failure;
  expect_untouched();
  EXPECT_FALSE(fs::exists(outside));
  // The AbsolutePath row writes to /tmp under this very name, so its name and its path must be
  // kept in step.
  EXPECT_FALSE(fs::exists("/tmp/vantle-escaped-" + std::string(r.name)));
}

// Puts the extra entry last, so that valid entries come before the refused one in the archive.
std::vector<Entry> plus(std::vector<Entry> base, Entry extra) {
  base.push_back(std::move(extra));
  return base;
}

// The first rows add one bad entry to a good update; the later ones have a program missing,
// misplaced, not executable or replaced by a folder. The NotAnArchive row is an archive without
// entries. Names have to be plain letters and digits, as gtest requires for generated tests.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArchives,
    ::testing::Values(
        Refusal{"AbsolutePath", plus(good_update(), {"/tmp/vantle-escaped-AbsolutePath", "x"}), "path /tmp"},
        Refusal{"DotDot", plus(good_update(), {"./sounds/../../../outside", "x"}), "path ./sounds/../"},
        Refusal{"DotDotFirst", {{"../outside", "x"}}, "path ../outside"},
        Refusal{"Symlink", plus(good_update(), {"./sounds/link", "", AE_IFLNK, 0777, "/etc"}), "link"},
        Refusal{"HardLink", plus(good_update(), {"./hard", "", AE_IFREG, 0644, "/etc/passwd", true}), "link"},
        Refusal{"Device", plus(good_update(), {"./null", "", AE_IFCHR, 0666}), "device"},
        Refusal{"Fifo", plus(good_update(), {"./pipe", "", AE_IFIFO, 0644}), "device"},
        Refusal{"NoHelper", {{"./vantle-desktop", "d"}}, "no vantle-apple"},
        Refusal{"NoMainProgram", {{"vantle-apple", "a"}}, "no vantle-desktop"},
        Refusal{"ProgramInASubfolder", {{"sub/vantle-desktop", "d"}, {"vantle-apple", "a"}}, "no vantle-desktop"},
        Refusal{"ProgramNotExecutable", {{"vantle-desktop", "d", AE_IFREG, 0644}, {"vantle-apple", "a"}}, "not a program"},
        Refusal{"ProgramIsAFolder", {{"vantle-desktop/", "", AE_IFDIR}, {"vantle-apple", "a"}}, "no vantle-desktop"},
        Refusal{"NotAnArchive", {}, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Install, RefusesBytesThatAreNoArchive) {
  const fs::path from = root_ / "lib" / ".vantle.download-junk";
  // Plain text under a download's name: the failure comes from reading the archive, not from what
  // it contains.
  std::ofstream(from) << "this is not gzip";
  ASSERT_TRUE(install_update(from, app_, kPrograms));
  expect_untouched();
}

TEST_F(Install, RefusesAnArchivePastItsUnpackedLimit) {
  const auto from = archive(plus(good_update(), {"./big", std::string(4096, 'b')}));
  UnpackLimits small;
  // The good entries hold 28 bytes of content, well inside 1024; the extra 4096 bytes break the
  // limit. The replaced step still runs the real unpack_update, with a smaller limit.
  small.total_bytes = 1024;
  InstallSteps steps;
  steps.unpack = [&](const fs::path& a, const fs::path& into) { return unpack_update(a, into, kPrograms, small); };
  const auto failure = install_update(from, app_, kPrograms, steps);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("limit"), std::string::npos);
  expect_untouched();
}

TEST_F(Install, AFailedSwapLeavesTheFolderAndNothingBeside) {
  const auto from = archive(good_update());
  InstallSteps steps;
  // The real unpacking still runs, so the failure comes when a full new copy already lies beside
  // the app folder and has to be cleared away.
  steps.exchange = [](const fs::path&, const fs::path&) { return std::optional<std::string>("Device or resource busy"); };
  const auto failure = install_update(from, app_, kPrograms, steps);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("Device or resource busy"), std::string::npos);
  expect_untouched();
}

TEST_F(Install, AFailedRemovalOfTheOldCopyStillInstallsAndTheNextStartSweepsIt) {
  const auto from = archive(good_update());
  InstallSteps steps;
  // Stands in for a removal that did nothing. The install still counts as done, because the swap
  // has already happened.
  steps.remove_old = [](const fs::path&) {};
  EXPECT_EQ(install_update(from, app_, kPrograms, steps), std::nullopt);
  EXPECT_EQ(read(app_ / "vantle-desktop"), "desktop new");
  const auto beside = listing(app_.parent_path());
  ASSERT_EQ(beside.size(), 2u);
  // After the swap the old copy sits under the name the new one was unpacked to, which is a name
  // sweep_leftovers recognises.
  EXPECT_TRUE(beside[0].starts_with(".vantle.update-"));
  EXPECT_EQ(read(app_.parent_path() / beside[0] / "vantle-desktop"), "desktop old");
  EXPECT_EQ(sweep_leftovers(app_), 1);
  EXPECT_EQ(listing(app_.parent_path()), std::vector<std::string>{"vantle"});
}

TEST_F(Install, SweepsOnlyItsOwnLeftovers) {
  fs::create_directories(app_.parent_path() / ".vantle.update-abc" / "x");
  std::ofstream(app_.parent_path() / ".vantle.download-def") << "partial";
  std::ofstream(app_.parent_path() / "vantle.update-not-ours") << "keep";
  fs::create_directories(app_.parent_path() / ".other.update-abc");
  // The two that match are the folder and the file starting with a dot, the app folder's name, and
  // ".update-" or ".download-". The others lack the dot or carry another app's name, so they stay.
  EXPECT_EQ(sweep_leftovers(app_), 2);
  EXPECT_EQ(listing(app_.parent_path()), (std::vector<std::string>{".other.update-abc", "vantle", "vantle.update-not-ours"}));
  EXPECT_EQ(snapshot(app_), before_);
}

TEST_F(Install, SwapsWithoutTheExchangeCallWhereTheFilesystemHasNone) {
  // Holds a single program and no sounds folder, so the final snapshot also proves that whole
  // folders are exchanged and not merged.
  const fs::path other = app_.parent_path() / ".vantle.update-x";
  fs::create_directories(other);
  std::ofstream(other / "vantle-desktop") << "desktop swapped";
  EXPECT_EQ(exchange_folders(other, app_, /*try_exchange=*/false), std::nullopt);
  EXPECT_EQ(read(app_ / "vantle-desktop"), "desktop swapped");
  EXPECT_EQ(read(other / "vantle-desktop"), "desktop old");
  // The fallback may not leave any intermediate name behind: the same two folders remain, with
  // their contents swapped.
  EXPECT_EQ(listing(app_.parent_path()), (std::vector<std::string>{".vantle.update-x", "vantle"}));
  // And with the exchange call: back again in one step.
  EXPECT_EQ(exchange_folders(other, app_), std::nullopt);
  EXPECT_EQ(snapshot(app_), before_);
}

TEST_F(Install, TheFallbackPutsTheFolderBackWhenTheNewCopyCannotMove) {
  // The source folder does not exist, so the swap must report an error and the app folder must be
  // back under its own name.
  EXPECT_TRUE(exchange_folders(app_.parent_path() / ".vantle.update-missing", app_, false));
  expect_untouched();
}

TEST_F(Install, RefusesAnAppFolderItCannotWrite) {
  // /proc takes no new entries, whoever asks (root included).
  const auto refusal = check_installable("/proc/self");
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("not writable"), std::string::npos);
  // A folder that does not exist is refused too, while the fixture's writable one passes.
  EXPECT_TRUE(check_installable(root_ / "missing"));
  EXPECT_EQ(check_installable(app_), std::nullopt);
}

struct PathCase {
  const char* in;
  const char* out;  // nullptr: refused
};
class EntryPaths : public ::testing::TestWithParam<PathCase> {};
TEST_P(EntryPaths, AreCleanedOrRefused) {
  const auto got = clean_entry_path(GetParam().in);
  // The message after << is evaluated only when the check fails, which is when got holds a value,
  // so the dereference is sound.
  if (GetParam().out == nullptr) EXPECT_FALSE(got) << *got;
  else EXPECT_EQ(got, std::string(GetParam().out));
}
// "./" and "." both clean to ".", the archive's own top folder, which good_update also lists. Any
// ".." part is refused, even in "a/../b", which would stay inside; "..a" is an ordinary name and
// passes. An empty path is refused.
INSTANTIATE_TEST_SUITE_P(Table, EntryPaths,
                         ::testing::Values(PathCase{"./a/b", "a/b"}, PathCase{"a//b/", "a/b"}, PathCase{"./", "."},
                                           PathCase{".", "."}, PathCase{"a/./b", "a/b"}, PathCase{"/a", nullptr},
                                           PathCase{"..", nullptr}, PathCase{"a/../b", nullptr},
                                           PathCase{"a/..", nullptr}, PathCase{"", nullptr}, PathCase{"..a/b", "..a/b"}));

}  // namespace
}  // namespace vantle::framework::update
