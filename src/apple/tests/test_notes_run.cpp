// The Notes runner against small programs the tests write: a hang killed and reaped, the refusal
// told by standard error or by the answer, standard error alone, silence, no program, and a long
// answer read whole while the program still writes; and the real helper refusing a note larger than
// the runner takes, with its own reason.
#include "apple/notes_run.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace vantle::apple {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

class NotesRun : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/vantle-notes-run-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path script(const std::string& body) {
    const fs::path path = dir / "notes-reader";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  BridgeResult run(const fs::path& program, NotesRunSettings settings = {}) {
    return run_notes_program({program.string(), "notes", "list", "", "60"}, settings);
  }
};

BridgeError error_of(const BridgeResult& result) {
  if (const auto* e = std::get_if<BridgeError>(&result)) return *e;
  ADD_FAILURE() << "resolved with " << std::get<json>(result).dump();
  return {};
}

const BridgeError kPermission{"permission", std::string(texts::kNotesPermission)};

TEST(NotesAnswer, EachWayOfAnsweringHasItsResult) {
  struct Case {
    const char* name;
    std::string out, err;
    std::variant<json, BridgeError> want;
  };
  const Case cases[] = {
      {"data", R"({"ok":true,"data":[{"id":"a"}]})" "\n", "", json::array({{{"id", "a"}}})},
      {"data whatever standard error says", R"({"ok":true,"data":1})", "-1743 somewhere", json(1)},
      {"a refusal's own message replaced", R"({"ok":false,"code":"permission","message":"nope"})", "", kPermission},
      {"a refusal without a message", R"({"ok":false,"code":"permission","message":""})", "", kPermission},
      {"a lost note", R"({"ok":false,"code":"not_found","message":"That note is no longer in Notes."})", "",
       BridgeError{"not_found", "That note is no longer in Notes."}},
      {"the refusal number on standard error", "", "execution error: Not allowed (-1743)\n", kPermission},
      {"not authorized on standard error", "", "Notes got an error: Not Authorized to send Apple events.", kPermission},
      {"standard error alone, trimmed", "", "  \nsomething broke\n\n", BridgeError{"failed", "Notes: something broke"}},
      {"standard error with a bad byte", "", "bad \xff byte", BridgeError{"failed", "Notes: bad \xEF\xBF\xBD byte"}},
      {"silence", "", "", BridgeError{"failed", "Notes gave no answer."}},
      {"text that is no answer", "hello", "", BridgeError{"failed", "Notes gave no answer."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notes_answer(c.out, c.err), BridgeResult(c.want));
  }
}

TEST_F(NotesRun, KillsAndReapsAHangAfterTheLimit) {
  const fs::path pid_file = dir / "pid";
  const auto program = script("echo $$ > '" + pid_file.string() + "'\nexec sleep 30");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(run(program, {.limit = 400ms})), (BridgeError{"failed", std::string(texts::kNotesTooSlow)}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  std::string pid;
  std::ifstream(pid_file) >> pid;
  ASSERT_FALSE(pid.empty());
  // Reaped: no process (not even a zombie) holds the id any more.
  EXPECT_EQ(::kill(std::stoi(pid), 0), -1);
}

TEST_F(NotesRun, ReadsTheProgramsAnswerAndArguments) {
  const auto program = script(R"sh(printf '{"ok":true,"data":["%s","%s","%s","%s"]}\n' "$1" "$2" "$3" "$4")sh");
  EXPECT_EQ(run(program), BridgeResult(json::array({"notes", "list", "", "60"})));
}

TEST_F(NotesRun, StandardInputIsEmpty) {
  const auto program = script(R"sh(if [ -z "$(cat)" ]; then echo '{"ok":true,"data":"empty"}'; fi)sh");
  EXPECT_EQ(run(program), BridgeResult(json("empty")));
}

TEST_F(NotesRun, TellsEachFailureOfTheProgram) {
  EXPECT_EQ(error_of(run(script("echo 'execution error: Not authorized (-1743)' >&2; exit 1"))), kPermission);
  EXPECT_EQ(error_of(run(script("echo 'it broke' >&2; exit 2"))), (BridgeError{"failed", "Notes: it broke"}));
  EXPECT_EQ(error_of(run(script("exit 0"))), (BridgeError{"failed", "Notes gave no answer."}));
  const BridgeError missing = error_of(run(dir / "no-such-program"));
  EXPECT_EQ(missing.code, "failed");
  EXPECT_EQ(missing.message.rfind(std::string(texts::kNotesCouldNotAsk), 0), 0u) << missing.message;
  EXPECT_GT(missing.message.size(), texts::kNotesCouldNotAsk.size());
}

TEST_F(NotesRun, ReadsAFiveMegabyteAnswerWhileTheProgramWrites) {
  // Far beyond a pipe's buffer: the runner must read while it waits, or the program never ends.
  const auto program = script(R"sh(printf '{"ok":true,"data":"'; head -c 5242880 /dev/zero | tr '\0' 'a'; printf '"}\n')sh");
  const auto result = run(program, {.limit = 15s});
  ASSERT_TRUE(std::holds_alternative<json>(result)) << std::get<BridgeError>(result).message;
  EXPECT_EQ(std::get<json>(result).get<std::string>().size(), 5242880u);
}

TEST_F(NotesRun, RefusesAnAnswerBeyondTheCeiling) {
  const auto program = script(R"(head -c 4096 /dev/zero | tr '\0' 'a')");
  EXPECT_EQ(error_of(run(program, {.limit = 10s, .answer_cap = 1024})), (BridgeError{"failed", std::string(texts::kNotesTooLong)}));
}

// The helper stops at the size this runner takes: a note one byte past it is refused by the helper,
// which says why, instead of being read whole and then refused here as too long.
TEST_F(NotesRun, TheHelperRefusesANoteLargerThanTheRunnerTakes) {
  fs::create_directories(dir / "store" / "notes" / "Work");
  const fs::path big = dir / "store" / "notes" / "Work" / "Scan.html";
  std::ofstream(big) << "<p>";
  fs::resize_file(big, kNotesAnswerCap + 1);  // sparse: no disk taken
  ::setenv("VANTLE_EVENT_STORE", (dir / "store").c_str(), 1);
  const auto result = run_notes_program({VANTLE_APPLE_HELPER, "notes", "note", "Work/Scan.html"}, {.limit = 15s});
  const auto listed = run_notes_program({VANTLE_APPLE_HELPER, "notes", "list", "", "0"}, {.limit = 15s});
  ::unsetenv("VANTLE_EVENT_STORE");
  EXPECT_EQ(error_of(result), (BridgeError{"failed", "Notes: \u201cScan\u201d is larger than 64 MB, so it was not read."}));
  ASSERT_TRUE(std::holds_alternative<json>(listed)) << std::get<BridgeError>(listed).message;
  EXPECT_EQ(std::get<json>(listed).size(), 1u);
}

}  // namespace
}  // namespace vantle::apple
