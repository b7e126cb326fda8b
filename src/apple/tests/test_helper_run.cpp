// The helper run against small programs the tests write (every way a run can end), and against the
// real `vantle-apple` on a store folder of its own.
#include "apple/helper_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "apple/process_run.h"

namespace vantle::apple {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

class HelperRun : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/vantle-helper-run-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path script(const std::string& name, const std::string& body, bool executable = true) {
    const fs::path path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path;
  }
  BridgeResult run(const fs::path& program, const json& input = json::object(),
                   std::optional<std::chrono::milliseconds> limit = 10s, std::string_view word = "status") {
    return run_apple_helper_at(program, word, input, limit);
  }
};

BridgeError error_of(const BridgeResult& result) {
  if (const auto* e = std::get_if<BridgeError>(&result)) return *e;
  ADD_FAILURE() << "resolved with " << std::get<json>(result).dump();
  return {};
}
json data_of(const BridgeResult& result) {
  if (const auto* d = std::get_if<json>(&result)) return *d;
  ADD_FAILURE() << "rejected with " << std::get<BridgeError>(result).message;
  return nullptr;
}

TEST_F(HelperRun, EveryWayARunFailsHasItsText) {
  const fs::path folder = dir / "a-folder";
  fs::create_directory(folder);
  struct Case {
    const char* what;
    fs::path program;
    BridgeError expect;
  };
  const Case cases[] = {
      {"missing", dir / "nothing-here", {"unavailable", std::string(texts::kMissingHelper)}},
      {"a folder", folder, {"unavailable", std::string(texts::kMissingHelper)}},
      {"not executable", script("plain", "echo hi", false),
       {"unavailable", "The Reminders and Calendar helper would not start: Permission denied"}},
      {"silent exit 3", script("three", "exit 3"),
       {"failed", "The Reminders and Calendar helper gave no answer (exit status: 3)."}},
      {"killed by a signal", script("killed", "kill -9 $$"),
       {"failed", "The Reminders and Calendar helper gave no answer (signal: 9 (SIGKILL))."}},
      {"stderr only, trimmed", script("said", "printf '\\n  EventKit went away \\n\\n' >&2; exit 1"),
       {"failed", "The Reminders and Calendar helper gave no answer: EventKit went away"}},
      {"bad UTF-8 in stderr", script("bytes", "printf 'bad \\377 byte' >&2"),
       {"failed", "The Reminders and Calendar helper gave no answer: bad \xEF\xBF\xBD byte"}},
      {"garbage out, nothing said", script("garbage", "echo 'not json'"),
       {"failed", "The Reminders and Calendar helper gave no answer (exit status: 0)."}},
      {"byte-order mark", script("bom", "printf '\\357\\273\\277{\"ok\":true,\"data\":1}\\n'"),
       {"failed", "The Reminders and Calendar helper gave no answer (exit status: 0)."}},
      {"its own error", script("denied", "echo '{\"ok\":false,\"code\":\"permission\",\"message\":\"No.\"}'"),
       {"permission", "No."}},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(run(c.program)), c.expect) << c.what;
}

TEST_F(HelperRun, AnAnswerHoldsWhateverTheExitAndALinkIsFollowed) {
  const fs::path real = script("answers", "echo '{\"ok\":true,\"data\":{\"word\":\"'\"$1\"'\"}}'; exit 4");
  fs::create_symlink(real, dir / "linked");
  EXPECT_EQ(data_of(run(real, json::object(), 10s, "calendars")), json({{"word", "calendars"}}));
  EXPECT_EQ(data_of(run(dir / "linked", json::object(), 10s, "events")), json({{"word", "events"}}));
}

TEST_F(HelperRun, InputArrivesAsCompactJsonAndOnlyTheThreeStreamsAreOpen) {
  // A descriptor this process left open without close-on-exec must not reach the helper.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(::dup2(leaked, 47), 47);
  const fs::path echo = script("echo", "input=$(cat); fds=$(ls /proc/$$/fd | tr '\\n' ' ');"
                                       " printf '{\"ok\":true,\"data\":{\"input\":%s,\"fds\":\"%s\"}}' \"$input\" \"$fds\"");
  const json answer = data_of(run(echo, json{{"list_id", "L1"}, {"completed_since", 1.5}}));
  ::close(47);
  ::close(leaked);
  EXPECT_EQ(answer["input"], json({{"list_id", "L1"}, {"completed_since", 1.5}}));
  EXPECT_EQ(answer["fds"].get<std::string>().find("47"), std::string::npos) << answer["fds"];
}

TEST_F(HelperRun, TwentyMegabytesOnBothPipesAreReadWhole) {
  constexpr int kSize = 20'000'000;
  const fs::path big = script("big", "head -c 20000000 /dev/zero | tr '\\0' e >&2;"
                                     " printf '{\"ok\":true,\"data\":\"'; head -c 20000000 /dev/zero | tr '\\0' o; printf '\"}'");
  const json data = data_of(run(big, json::object(), 60s));
  ASSERT_TRUE(data.is_string());
  EXPECT_EQ(data.get<std::string>().size(), static_cast<std::size_t>(kSize));
  EXPECT_EQ(data.get<std::string>().find_first_not_of('o'), std::string::npos);
}

TEST_F(HelperRun, ASleeperIsCutAtTheLimitAndReaped) {
  const fs::path pid_file = dir / "pid";
  const fs::path sleeper = script("sleeper", "echo $$ > '" + pid_file.string() + "'; exec sleep 30");
  EXPECT_EQ(error_of(run(sleeper, json::object(), 300ms)),
            (BridgeError{"failed", "The Reminders and Calendar helper did not answer in time."}));
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  // Reaped: not even a zombie is left under that id.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(HelperRun, AProgramThatClosesItsPipesButRunsOnIsStillCut) {
  const fs::path quiet = script("quiet", "exec >/dev/null 2>&1 </dev/null; sleep 30");
  EXPECT_EQ(error_of(run(quiet, json::object(), 300ms)).message, texts::kTooSlow);
}

// Waits until no process is left under `pid`, not even a zombie; false if it is still there after a
// long while.
bool gone(pid_t pid) {
  for (int i = 0; i < 60'000; ++i) {
    if (::kill(pid, 0) == -1 && errno == ESRCH) return true;
    ::usleep(1'000);
  }
  return false;
}

// A program that answers, lets go of its output and then waits: for the test to write to a FIFO, or
// for nothing (it sleeps on, the FIFO still open). Its id is in "pid".
TEST_F(HelperRun, AnAnswerIsGivenWhileTheProgramRunsOnWhichIsStillEndedAndReaped) {
  const fs::path fifo = dir / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO is open (for reading and writing, which does not block) before the answer goes, so the
  // test can always write to it once it has the answer.
  const std::string answer_then = "exec 3<>'" + fifo.string() + "'; echo $$ > '" + (dir / "pid").string() +
                                  "'; printf '{\"ok\":true,\"data\":7}'; exec >/dev/null 2>&1 </dev/null; ";
  struct Case {
    const char* what;
    std::string rest;
    std::chrono::milliseconds limit;
    bool release;  // whether the test lets it end; otherwise the limit ends it
  } cases[] = {
      {"it ends when the test lets it", "read line <&3", 10s, true},
      {"it runs on past the limit", "exec sleep 30", 300ms, false},
  };
  for (const auto& c : cases) {
    // Waiting for the program's end would give "did not answer in time" after the limit instead.
    EXPECT_EQ(data_of(run(script("answers-early", answer_then + c.rest), json::object(), c.limit)), json(7)) << c.what;
    pid_t pid = 0;
    std::ifstream(dir / "pid") >> pid;
    ASSERT_GT(pid, 0) << c.what;
    if (c.release) {
      EXPECT_EQ(::kill(pid, 0), 0) << c.what << ": it could not have ended before the answer came";
      // Without waiting for a reader: one that is not there any more must fail the test, not hang it.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      EXPECT_GE(writer, 0) << c.what << ": the program no longer waits";
      if (writer >= 0) {
        EXPECT_EQ(::write(writer, "go\n", 3), 3);
        ::close(writer);
      }
    }
    EXPECT_TRUE(gone(pid)) << c.what;
    fs::remove(dir / "pid");
  }
}

TEST_F(HelperRun, AnAnswerPastTheCapIsNoAnswer) {
  const fs::path flood = script("flood", "printf '{\"ok\":true,\"data\":\"'; exec head -c 100000000 /dev/zero");
  ProcessLimits limits;
  limits.output_cap = 1 << 20;
  const ProcessRun result = run_process({flood.string()}, "", limits);
  EXPECT_EQ(result.outcome, ProcessRun::Outcome::OverCap);
  EXPECT_EQ(result.out.size(), static_cast<std::size_t>(1 << 20));
}

TEST(HelperTimeLimit, BoundsEveryWordButAnAccessRequest) {
  EXPECT_EQ(helper_time_limit("request-access"), std::nullopt);
  for (const char* word : {"status", "reminders", "events", "event-create", "local-network-probe"})
    EXPECT_EQ(helper_time_limit(word), std::optional(kHelperTimeLimit)) << word;
  EXPECT_GT(kHelperTimeLimit, 15s);  // the helper's own limit answers first
}

// The real helper, on a store folder the test fills.
class RealHelper : public HelperRun {
 protected:
  void SetUp() override {
    HelperRun::SetUp();
    fs::create_directories(dir / "store" / "calendars");
    std::ofstream(dir / "store" / "access.json") << R"({"reminders": "denied", "calendar": "granted"})";
    std::ofstream(dir / "store" / "calendars" / "work.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    ::setenv("VANTLE_EVENT_STORE", (dir / "store").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VANTLE_EVENT_STORE");
    HelperRun::TearDown();
  }
  const fs::path helper{VANTLE_APPLE_HELPER};
};

TEST_F(RealHelper, AnswersStatusCalendarsAndRefusals) {
  EXPECT_EQ(data_of(run(helper)), json({{"available", true}, {"reminders", "denied"}, {"calendar", "granted"},
                                        {"access_file", (dir / "store" / "access.json").string()}}));
  const json calendars = data_of(run(helper, json::object(), 10s, "calendars"));
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_EQ(calendars[0]["id"], "work");
  EXPECT_EQ(error_of(run(helper, json::object(), 10s, "reminder-lists")).code, "permission");
  EXPECT_EQ(data_of(run(helper, json{{"event_id", "nope"}}, 10s, "event-delete")), json({{"deleted", false}}));
}

TEST_F(RealHelper, ARequestOverOneMegabyteIsAnsweredThoughItStopsReading) {
  const json big = {{"title", std::string(3u << 20, 'x')}};
  EXPECT_EQ(error_of(run(helper, big, 10s, "event-create")),
            (BridgeError{"failed", "The request is larger than 1 MB, so it was not read."}));
}

}  // namespace
}  // namespace vantle::apple
