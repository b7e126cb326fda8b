// The shell commands as the page reaches them: bound in the dispatcher under their table names.
#include "main/shell_commands.h"

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/async_runtime.h"
#include "main/dispatcher.h"
#include "main/relaunch.h"

namespace vantle::app {
namespace {

using nlohmann::json;

struct Harness {
  framework::AsyncRuntime runtime{1, 1};
  Dispatcher dispatcher{runtime};
  int exits = 0;
  Harness() {
    register_shell_commands(dispatcher, [this] { ++exits; });
  }
  // Sync bodies answer before handle() returns.
  framework::Reply call(const std::string& command, json args) {
    std::optional<framework::Reply> reply;
    framework::Request request{command, std::move(args), "main", [&](framework::Reply r) { reply = r; }};
    EXPECT_TRUE(dispatcher.handle(request));
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(framework::Reply::failure("no reply"));
  }
};

TEST(ShellCommandsTest, RelaunchFromAProgramOutsideAnAppFolderAnswersAndKeepsRunning) {
  Harness h;
  framework::Reply reply = h.call("relaunch_fresh", json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, kNotInstalled);  // this test program is not vantle-desktop
  EXPECT_EQ(h.exits, 0);
}

TEST(ShellCommandsTest, PlayChimeRefusesAKindThatIsNoTextBeforePlaying) {
  Harness h;
  for (json args : {json::object(), json{{"kind", 5}}, json{{"kind", nullptr}}}) {
    framework::Reply reply = h.call("play_chime", args);
    EXPECT_FALSE(reply.ok) << args;
    ASSERT_TRUE(reply.value.is_string());
    EXPECT_NE(reply.value.get<std::string>().find("kind"), std::string::npos) << reply.value;
  }
}

}  // namespace
}  // namespace vantle::app
