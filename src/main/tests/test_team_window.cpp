// Team window commands through the dispatcher where no app runs: each answers its error text, and
// keep-on-top needs a calling window. Windows themselves are checked through the real host.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "framework/async_runtime.h"
#include "framework/ipc.h"
#include "main/config.h"
#include "main/dispatcher.h"
#include "main/team_window.h"

namespace vantle::app {
namespace {

// Sends one command through the dispatcher and waits for its reply. The responder fulfils a
// promise and `get()` blocks on it, so a command may answer before `handle` returns or later from
// another thread. It must answer exactly once: a second `set_value` on the same promise throws.
framework::Reply call(Dispatcher& dispatcher, const std::string& command, nlohmann::json args, std::string window = "") {
  std::promise<framework::Reply> answered;
  framework::Request request;
  request.command = command;
  request.args = std::move(args);
  request.window = std::move(window);
  request.respond = [&](framework::Reply reply) { answered.set_value(std::move(reply)); };
  EXPECT_TRUE(dispatcher.handle(request));
  return answered.get_future().get();
}

// `window` is the label of the calling window, empty when there is none. `error` is compared with
// the whole reply value, so a change of wording in a command has to be made here too.
struct Case {
  const char* name;
  const char* command;
  nlohmann::json args;
  const char* window;
  const char* error;
};

class TeamWindowCommands : public ::testing::TestWithParam<Case> {};

TEST_P(TeamWindowCommands, AnswerTheirTextWithoutARunningApp) {
  framework::AsyncRuntime runtime;
  Dispatcher dispatcher(runtime);
  register_team_window_commands(dispatcher);
  const Case& c = GetParam();
  const framework::Reply reply = call(dispatcher, c.command, c.args, c.window);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, c.error);
}

// The label `team-12` gets the same text as the empty one, so naming a window is not enough where
// no app runs. The fractional id gets the argument error rather than "The app is not running.",
// which pins that arguments are checked first.
INSTANTIATE_TEST_SUITE_P(
    NoApp, TeamWindowCommands,
    ::testing::Values(
        Case{"open", "open_team_window", {{"workspaceId", 12}, {"title", "Acme · Team"}}, "main", "The app is not running."},
        Case{"on_top_from_a_window", "team_window_on_top", {{"onTop", true}}, "team-12", "team_window_on_top needs a calling window."},
        Case{"on_top_from_nowhere", "team_window_on_top", {{"onTop", false}}, "", "team_window_on_top needs a calling window."},
        Case{"fractional_id", "open_team_window", {{"workspaceId", 3.5}, {"title", "Acme"}}, "main",
             "invalid args `workspaceId` for command `open_team_window`: invalid type: floating point `3.5`, expected an unsigned integer"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The id 12 goes into both the label and the page fragment, while the title comes back with its
// markup characters unchanged.
TEST(TeamWindowConfig, LabelPageSizeAndBackgroundFollowTheWorkspace) {
  const framework::WindowConfig w = team_window_config(12, "Acme <b>Studio</b> · Team");
  EXPECT_EQ(w.label, "team-12");
  EXPECT_EQ(w.page, "index.html#team=12");
  EXPECT_EQ(w.title, "Acme <b>Studio</b> · Team");
  EXPECT_EQ(w.width, 340);
  EXPECT_EQ(w.height, 560);
  ASSERT_TRUE(w.min_size.has_value());
  EXPECT_EQ(*w.min_size, std::make_pair(260, 240));
  EXPECT_EQ(w.background_color, "#0e0e12");
  EXPECT_FALSE(w.transparent);
}

}  // namespace
}  // namespace vantle::app
