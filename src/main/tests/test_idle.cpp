// `system_idle_seconds`: the answer rule over an injected source, through the dispatcher, and the
// X11 source for real (the IdleX11 cases need a display; ctest runs them under their own Xvfb).

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/async_runtime.h"
#include "main/dispatcher.h"
#include "main/idle.h"

namespace vantle::app {
namespace {

using framework::Reply;
using framework::Request;

// Gives the same reading at each call, so a test can feed the answer rule raw values such as NaN
// or infinity that a real display would hardly produce on demand.
class FixedSource final : public IdleSource {
 public:
  explicit FixedSource(double value) : value_(value) {}
  double seconds_since_input() override { return value_; }

 private:
  double value_;
};

// Fails by exception, the other way a source can have no reading besides returning NaN; the
// command must turn both into an ordinary answer.
class ThrowingSource final : public IdleSource {
 public:
  double seconds_since_input() override { throw std::runtime_error("no idle time"); }
};

// Calls the command once through a dispatcher bound to `source`; answers its one reply.
Reply ask(std::shared_ptr<IdleSource> source) {
  // The dispatcher is built on the runtime, so the runtime is declared first and destroyed last.
  framework::AsyncRuntime runtime(1, 1);
  Dispatcher dispatcher(runtime);
  register_idle_commands(dispatcher, std::move(source));
  std::vector<Reply> replies;
  Request request;
  request.command = "system_idle_seconds";
  request.window = "main";
  // The reply is collected by reference into a local vector and counted right after handle
  // returns, with no waiting. That holds only while the command answers before handle comes back.
  request.respond = [&replies](Reply r) { replies.push_back(std::move(r)); };
  EXPECT_TRUE(dispatcher.handle(request));
  EXPECT_EQ(replies.size(), 1u);
  // With no reply the count check above has already failed the test; the failure value only keeps
  // front() from being called on an empty vector, which is undefined.
  return replies.empty() ? Reply::failure("no reply") : replies.front();
}

// One row of the table: raw is what the source returns and answer what the command must reply. The
// name ends up in the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct Reading {
  const char* name;
  double raw;
  double answer;
};

class IdleAnswer : public ::testing::TestWithParam<Reading> {};

TEST_P(IdleAnswer, AnswersTheReadingOnlyWhenFiniteAndAboveZero) {
  const Reading& c = GetParam();
  // The rule is checked alone first, then through the dispatcher, so a failure shows which layer
  // broke. Exact comparison works because values such as 0.25 and 912.75 have exact binary forms.
  EXPECT_EQ(idle_seconds_answer(c.raw), c.answer);
  Reply reply = ask(std::make_shared<FixedSource>(c.raw));
  ASSERT_TRUE(reply.ok);
  ASSERT_TRUE(reply.value.is_number());
  EXPECT_EQ(reply.value.get<double>(), c.answer);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Readings, IdleAnswer,
                         ::testing::Values(Reading{"negative", -3.5, 0}, Reading{"zero", 0, 0},
                                           Reading{"negative_zero", -0.0, 0}, Reading{"infinite", kInf, 0},
                                           Reading{"minus_infinite", -kInf, 0},
                                           Reading{"nan", std::numeric_limits<double>::quiet_NaN(), 0},
                                           Reading{"fraction", 0.25, 0.25}, Reading{"minutes", 912.75, 912.75}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both replies must be successes carrying 0, not failures: the page gets a number even when the
// source throws or the shared pointer is null.
TEST(IdleCommand, NeverFailsWhenTheSourceThrowsOrIsMissing) {
  Reply thrown = ask(std::make_shared<ThrowingSource>());
  ASSERT_TRUE(thrown.ok);
  EXPECT_EQ(thrown.value, 0.0);
  Reply none = ask(nullptr);
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value, 0.0);
}

TEST(IdleCommand, AnswersZeroWhenTheDisplayCannotBeOpened) {
  auto source = make_x11_idle_source(":65000");
  // The source itself reports NaN for "no reading"; only the command's answer rule turns that into
  // 0, as the reply below shows.
  EXPECT_TRUE(std::isnan(source->seconds_since_input()));
  // Ownership moves into the shared pointer that ask takes, so source must not be used after this
  // line.
  Reply reply = ask(std::shared_ptr<IdleSource>(std::move(source)));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, 0.0);
}

// Skipping in SetUp also skips the test body, so neither case touches a display unless both
// variables are set.
class IdleX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only on a virtual display of the test's own: nobody moves a pointer there while it waits.
    if (std::getenv("DISPLAY") == nullptr || std::getenv("VANTLE_IDLE_XVFB") == nullptr) {
      GTEST_SKIP() << "runs under its own Xvfb (ctest test idle.UnderXvfb)";
    }
  }
};

TEST_F(IdleX11, ReadsAFiniteIdleTimeThatGrowsWithoutInput) {
  auto source = make_x11_idle_source();
  double first = source->seconds_since_input();
  ASSERT_TRUE(std::isfinite(first));
  EXPECT_GE(first, 0.0);
  // Nobody touches a virtual display: its idle time keeps counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  double later = source->seconds_since_input();
  ASSERT_TRUE(std::isfinite(later));
  // The sleep lasts at least 1.2 s and the bound is 1.0 s, which leaves 0.2 s for coarse readings:
  // a first reading of 0.5 should be followed by about 1.7.
  EXPECT_GE(later - first, 1.0);
}

TEST_F(IdleX11, TheBoundCommandAnswersANumberOfZeroOrMore) {
  framework::AsyncRuntime runtime(1, 1);
  Dispatcher dispatcher(runtime);
  // No source is passed here, unlike in ask, so this covers the source the command gets by
  // default.
  register_idle_commands(dispatcher);
  std::vector<Reply> replies;
  Request request;
  request.command = "system_idle_seconds";
  request.respond = [&replies](Reply r) { replies.push_back(std::move(r)); };
  ASSERT_TRUE(dispatcher.handle(request));
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(replies[0].ok);
  ASSERT_TRUE(replies[0].value.is_number());
  EXPECT_GE(replies[0].value.get<double>(), 0.0);
}

// ---- The file the end-to-end suite writes, honoured only under --automation -------------------

class IdleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart. A parameterised test's name contains
    // a slash, as in ".../whole", so the path can be two levels deep and needs create_directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantle-idle-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "idle seconds";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Replaces the old text completely, so "3" after "600" leaves no trailing digits. The stream
  // closes on return, which flushes the text before a reading follows.
  void write(const std::string& text) {
    std::ofstream out(path_, std::ios::trunc);
    out << text;
  }
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

struct FileCase {
  const char* name;
  const char* text;
  double answer;
};

class IdleFileReadings : public IdleFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(IdleFileReadings, AnswersTheFilesNumberThroughTheCommand) {
  write(GetParam().text);
  Reply reply = ask(choose_idle_source(true, path_.c_str()));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value.get<double>(), GetParam().answer);
}

// Spaces and a line end around the number are accepted, so " 12.5 " gives 12.5. Text without a
// number, and numbers the answer rule refuses (-4, inf, nan), all come out as 0.
INSTANTIATE_TEST_SUITE_P(Texts, IdleFileReadings,
                         ::testing::Values(FileCase{"whole", "600", 600}, FileCase{"line", "3\n", 3},
                                           FileCase{"fraction", " 12.5 ", 12.5}, FileCase{"negative", "-4", 0},
                                           FileCase{"words", "soon", 0}, FileCase{"empty", "", 0},
                                           FileCase{"infinite", "inf", 0}, FileCase{"nan", "nan", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleFile, ReadsTheFileAfreshAtEachReading) {
  auto source = choose_idle_source(true, path_.c_str());
  write("600");
  // One source object serves all three readings, so a value cached at creation or at the first
  // reading would fail here. Once the file is gone the answer is NaN, not the last number read.
  EXPECT_EQ(source->seconds_since_input(), 600);
  write("3");
  EXPECT_EQ(source->seconds_since_input(), 3);
  std::filesystem::remove(path_);
  EXPECT_TRUE(std::isnan(source->seconds_since_input()));
}

TEST_F(IdleFile, IsIgnoredWithoutAutomationOrWithoutAFileName) {
  write("600");
  // Without the flag, or with the variable empty or unset, the desktop's own idle time is read: with no
  // display in this test that is no reading, answered 0, never the file's 600.
  ::setenv("DISPLAY", ":vantle-none", 1);
  // The three sources are, in order, a file name without the flag, the flag with an empty name,
  // and the flag with no name at all.
  for (auto source : {choose_idle_source(false, path_.c_str()), choose_idle_source(true, ""), choose_idle_source(true, nullptr)}) {
    Reply reply = ask(source);
    ASSERT_TRUE(reply.ok);
    EXPECT_NE(reply.value.get<double>(), 600);
  }
}

}  // namespace
}  // namespace vantle::app
