/*
 * Checks the owner.json record by which running copies agree on who drives the bar: its path, its
 * parsing, the test for a live process, and claim and release. A record counts only if it parses
 * and its process can be signalled; otherwise the bar is free and a claim overwrites the record.
 * The file tests point HOME at a fresh folder and build a new Ownership at each own() call, so the
 * file carries the state from step to step. SleepChild and ended_pid() supply live and ended
 * processes.
 */
#include "busy/ownership.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "busy/tests/processes.h"

using namespace vantle::busy;
namespace fs = std::filesystem;
using vantle::busy::testing::SleepChild;
using vantle::busy::testing::ended_pid;

namespace {

// Binary mode makes the comparison byte for byte; a missing file reads as an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own HOME; the ownership comes from the environment as in the app.
class OwnershipFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (old) old_home_ = old;
    char tmpl[] = "/tmp/vantle-home-XXXXXX";
    home_ = ::mkdtemp(tmpl);
    ::setenv("HOME", home_.c_str(), 1);
    file_ = home_ / "Library/Application Support/Vantle BUSY Bar/owner.json";
  }
  void TearDown() override {
    if (old_home_) ::setenv("HOME", old_home_->c_str(), 1);
    fs::remove_all(home_);
  }
  // Creates the folder too, since no claim has run yet in a fresh HOME.
  void write_record(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }
  // Uses the same owner_json as the code under test, so with our pid and the default name it
  // equals the text that a claim writes.
  std::string record_of(std::int64_t pid, const std::string& name = "Vantle") {
    return owner_json({"com.vantle.desktop", name, pid});
  }
  Ownership own() { return Ownership::from_environment(); }

  std::optional<std::string> old_home_;
  fs::path home_;
  fs::path file_;
};

}  // namespace

// A null pointer, which getenv gives for an unset HOME, and an empty string both mean that there
// is no file.
TEST(OwnershipPath, SitsUnderTheHomeFolderAndNeedsOne) {
  EXPECT_EQ(ownership_file_path("/home/ada"),
            fs::path("/home/ada/Library/Application Support/Vantle BUSY Bar/owner.json"));
  EXPECT_EQ(ownership_file_path(nullptr), std::nullopt);
  EXPECT_EQ(ownership_file_path(""), std::nullopt);
}

// One record text and the owner expected from it, nullopt if it must be refused. The name becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct ParseCase {
  const char* name;
  const char* text;
  std::optional<Owner> owner;
};

class OwnerRecord : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OwnerRecord, ReadsOnlyWellFormedRecords) { EXPECT_EQ(parse_owner(GetParam().text), GetParam().owner); }

// Parsing judges form, not meaning: pid -1 is accepted here and dropped later by read_owner().
// 4294967296 is 2^32, which must be refused and not wrapped round to 0. The array form takes its
// values in the order app, name, pid.
INSTANTIATE_TEST_SUITE_P(
    Records, OwnerRecord,
    ::testing::Values(
        ParseCase{"Compact", R"({"app":"a","name":"Vantle","pid":42})", Owner{"a", "Vantle", 42}},
        ParseCase{"AnyKeyOrderAndExtraKeys", R"({"pid":42,"extra":[1],"name":"N","app":"a"})", Owner{"a", "N", 42}},
        ParseCase{"ArrayOfTheThree", R"(["a","N",42])", Owner{"a", "N", 42}},
        ParseCase{"NegativePidIsStillARecord", R"({"app":"a","name":"N","pid":-1})", Owner{"a", "N", -1}},
        ParseCase{"MissingPid", R"({"app":"a","name":"N"})", std::nullopt},
        ParseCase{"PidAsText", R"({"app":"a","name":"N","pid":"42"})", std::nullopt},
        ParseCase{"PidAsFraction", R"({"app":"a","name":"N","pid":4.5})", std::nullopt},
        ParseCase{"PidBeyond32Bits", R"({"app":"a","name":"N","pid":4294967296})", std::nullopt},
        ParseCase{"NameNotText", R"({"app":"a","name":7,"pid":42})", std::nullopt},
        ParseCase{"ShortArray", R"(["a",42])", std::nullopt},
        ParseCase{"NotJson", "{", std::nullopt},
        ParseCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact text matters, as the file tests compare whole records byte for byte.
TEST(OwnerRecord, IsWrittenCompactWithKeysInOrder) {
  EXPECT_EQ(owner_json({"com.vantle.desktop", "Vantle", 77}), R"({"app":"com.vantle.desktop","name":"Vantle","pid":77})");
}

TEST(Liveness, CountsOnlyProcessesThatCanBeSignalled) {
  EXPECT_TRUE(pid_is_live(::getpid()));
  EXPECT_FALSE(pid_is_live(ended_pid()));
  EXPECT_FALSE(pid_is_live(0));   // would signal our own process group
  EXPECT_FALSE(pid_is_live(-1));  // would signal every process we may
  SleepChild child;
  EXPECT_TRUE(pid_is_live(child.pid()));
}

// EPERM means that the process exists but belongs to someone else; such a pid must count as not
// live. Root may signal everything, so that case needs a child without root rights.
TEST(Liveness, AProcessWeMayNotSignalIsNotLive) {
  if (::geteuid() != 0) {
    EXPECT_FALSE(pid_is_live(1));  // init: EPERM
    return;
  }
  // As root, ask from a child that has given up root: it may not signal this (root) process.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the child may no longer change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // First confirms that the signal really is refused, so the exit codes tell the cases apart: 2
    // for rights not given up, 3 for no EPERM, 1 for a wrong answer from pid_is_live, 0 for
    // success. _exit keeps the child from running the parent's exit handlers.
    const bool eperm = ::kill(parent, 0) != 0 && errno == EPERM;
    ::_exit(!eperm ? 3 : pid_is_live(parent) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code has a meaning only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(OwnershipFile, ClaimWithNoFileWritesOurRecord) {
  EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt}));
  EXPECT_EQ(read_all(file_), record_of(::getpid()));
  // The temporary file beside the record must be gone once the claim is done.
  EXPECT_FALSE(fs::exists(file_.parent_path() / "owner.tmp"));
}

// The pid alone makes a record ours: a different name neither causes a rewrite nor stops release()
// from deleting the file.
TEST_F(OwnershipFile, OurOwnRecordIsKeptAsItIsAndReleaseDeletesIt) {
  write_record(record_of(::getpid(), "Earlier name"));
  EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt}));
  EXPECT_EQ(read_all(file_), record_of(::getpid(), "Earlier name"));  // nothing written
  EXPECT_TRUE(own().owner_is_self_or_none());
  own().release();
  EXPECT_FALSE(fs::exists(file_));
}

// release() deletes only a record with our own pid, while a claim may replace one whose process
// has ended.
TEST_F(OwnershipFile, AnEndedProcessIsNoOwnerAndIsOverwrittenButNotReleased) {
  write_record(record_of(ended_pid()));
  const std::string before = read_all(file_);
  own().release();
  EXPECT_EQ(read_all(file_), before);  // a stale record is left alone
  EXPECT_TRUE(own().owner_is_self_or_none());
  EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt}));
  EXPECT_EQ(read_all(file_), record_of(::getpid()));
}

// claim(false) gives way to a live owner and reports its name; claim(true) takes the bar
// regardless. The last step builds an Ownership with the child's pid to look at the same file from
// the other side.
TEST_F(OwnershipFile, ALiveCopyHoldsTheBarUntilAClaimTakesIt) {
  SleepChild other;
  write_record(record_of(other.pid(), "Other Vantle"));
  EXPECT_FALSE(own().owner_is_self_or_none());
  EXPECT_EQ(own().claim(false), (ClaimAnswer{false, "Other Vantle"}));
  own().release();
  EXPECT_TRUE(fs::exists(file_));  // a foreign record is not ours to delete

  EXPECT_EQ(own().claim(true), (ClaimAnswer{true, std::nullopt}));
  EXPECT_EQ(read_all(file_), record_of(::getpid()));
  // What the other copy now sees: a live owner that is not itself.
  const Ownership seen_by_other(file_, {}, other.pid());
  EXPECT_EQ(seen_by_other.claim(false), (ClaimAnswer{false, "Vantle"}));
}

TEST_F(OwnershipFile, ARecordThatCannotBeReadCountsAsNoOwner) {
  for (const char* text : {"{", R"({"app":"a","name":"N"})"}) {
    // Written anew for each text, because the claim in the round before replaced the file with a
    // good record.
    write_record(text);
    EXPECT_TRUE(own().owner_is_self_or_none()) << text;
    EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt})) << text;
    EXPECT_EQ(read_all(file_), record_of(::getpid()));
  }
}

// These records parse, so it is read_owner() that has to drop them; kill() gives 0 and -1 a
// meaning other than a single process.
TEST_F(OwnershipFile, APidOfZeroOrBelowCountsAsNoOwner) {
  for (int pid : {0, -1}) {
    write_record(record_of(pid, "Ghost"));
    EXPECT_EQ(own().read_owner(), std::nullopt) << pid;
    EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt})) << pid;
  }
}

TEST_F(OwnershipFile, AClaimThatCannotWriteStillDrivesAFreeBar) {
  fs::create_directories(file_.parent_path().parent_path());
  // A plain file now holds the folder's name, so the folder can't be created and the record can't
  // be written. The claim must succeed all the same and leave that file in place.
  std::ofstream(file_.parent_path()) << "a file where the folder should be";
  EXPECT_EQ(own().claim(false), (ClaimAnswer{true, std::nullopt}));
  EXPECT_FALSE(fs::is_directory(file_.parent_path()));
}

// Without a path there is no record to read, so both kinds of claim succeed and release() has
// nothing to delete.
TEST(OwnershipWithoutHome, ClaimsFreelyAndWritesNothing) {
  const Ownership none(std::nullopt, {}, ::getpid());
  EXPECT_EQ(none.claim(false), (ClaimAnswer{true, std::nullopt}));
  EXPECT_EQ(none.claim(true), (ClaimAnswer{true, std::nullopt}));
  EXPECT_TRUE(none.owner_is_self_or_none());
  none.release();
}

// held_by is present even when nobody holds the bar, as an explicit null.
TEST(ClaimAnswerJson, HasOkAndHeldBy) {
  EXPECT_EQ((ClaimAnswer{true, std::nullopt}).to_json(), nlohmann::json::parse(R"({"ok":true,"held_by":null})"));
  EXPECT_EQ((ClaimAnswer{false, "Vantle"}).to_json(), nlohmann::json::parse(R"({"ok":false,"held_by":"Vantle"})"));
}
