// The BUSY Bar commands as the page reaches them: bound in the dispatcher under their table names,
// against the stand-in bar on 127.0.0.1 and an ownership file under a temporary home.
#include "main/busy_commands.h"

#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "busy/bar_request.h"
#include "busy/tests/fake_bar.h"
#include "busy/tests/pb_encode.h"
#include "framework/async_runtime.h"
#include "main/dispatcher.h"

namespace vantle::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

struct Harness {
  busy::testing::FakeBar bar;
  framework::AsyncRuntime runtime{2, 1};
  Dispatcher dispatcher{runtime};
  fs::path home;
  std::mutex mutex;
  std::vector<json> events;
  std::vector<std::string> lines;
  std::optional<BusyLink> link;

  Harness() {
    char tmpl[] = "/tmp/vantle-busy-cmd-XXXXXX";
    home = ::mkdtemp(tmpl);
    busy::ListenerHooks hooks;
    hooks.emit = [this](const std::string& name, const json& payload) {
      std::lock_guard lock(mutex);
      if (name == "busy-bar-input") events.push_back(payload);
    };
    hooks.log = [this](diag::LogLevel, const std::string& text) {
      std::lock_guard lock(mutex);
      lines.push_back(text);
    };
    busy::ListenerTimings fast;
    fast.read_timeout = fast.write_timeout = 100ms;
    fast.wait_step = 50ms;
    link.emplace(busy::Ownership(busy::ownership_file_path(home.c_str()), busy::OwnerIdentity{}, ::getpid()),
                 std::move(hooks), fast, 200ms);
    bind_busy_commands(dispatcher, runtime, *link);
    // The page names the bar's address before it sends the bar anything.
    EXPECT_TRUE(call("busy_bar_address", json{{"address", bar.origin()}}).ok);
  }
  ~Harness() {
    link.reset();
    runtime.shutdown();
    fs::remove_all(home);
  }
  // Sync bodies answer before handle() returns; async ones later, from a worker.
  framework::Reply call(const std::string& command, json args) {
    auto promise = std::make_shared<std::promise<framework::Reply>>();
    auto future = promise->get_future();
    framework::Request request{command, std::move(args), "main",
                               [promise](framework::Reply r) { promise->set_value(std::move(r)); }};
    EXPECT_TRUE(dispatcher.handle(request));
    if (future.wait_for(10s) != std::future_status::ready) return framework::Reply::failure("no reply");
    return future.get();
  }
};

TEST(BusyCommandsTest, ClaimAndReleaseGoThroughTheOwnershipFile) {
  Harness h;
  const fs::path file = *busy::ownership_file_path(h.home.c_str());
  framework::Reply claimed = h.call("busy_bar_claim", json{{"take", false}});
  ASSERT_TRUE(claimed.ok);
  EXPECT_EQ(claimed.value, json::parse(R"({"ok":true,"held_by":null})"));
  EXPECT_TRUE(fs::exists(file));

  framework::Reply released = h.call("busy_bar_release", json::object());
  EXPECT_TRUE(released.ok);
  EXPECT_TRUE(released.value.is_null());
  EXPECT_FALSE(fs::exists(file));

  EXPECT_FALSE(h.call("busy_bar_claim", json{{"take", "yes"}}).ok);  // refused by the decoder
}

TEST(BusyCommandsTest, RequestResolvesWithStatusAndBodyOrRejectsWithTheFailureText) {
  Harness h;
  h.bar.script(busy::testing::Scripted::reply(409, R"({"error":"busy"})"));
  framework::Reply answered = h.call(
      "busy_bar_request", json{{"method", "POST"}, {"url", h.bar.origin() + "/api/display/draw"}, {"token", "pw"},
                               {"body", {{"a", 1}}}});
  ASSERT_TRUE(answered.ok) << answered.value;
  EXPECT_EQ(answered.value, json::parse(R"({"status":409,"body":{"error":"busy"}})"));
  EXPECT_EQ(h.bar.requests().at(0).body, R"({"a":1})");

  framework::Reply failed =
      h.call("busy_bar_request", json{{"method", "PO ST"}, {"url", h.bar.origin() + "/api/display/draw"},
                                      {"token", nullptr}, {"body", nullptr}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "invalid HTTP method");
}

// Where the page may send the bar something: below the bar's own "/api/" at the address the settings
// name, and below the cloud API's "/busybar/"; anywhere else is refused before anything is sent, and a
// drawing kept for an address the settings no longer name is no longer repeated.
TEST(BusyCommandsTest, RequestsAndDrawingsGoOnlyToTheBarsAddress) {
  Harness h;
  const std::string bar = h.bar.origin();
  busy::testing::FakeBar other;  // another server on this machine, as a page might name
  const auto request = [&](const std::string& url) {
    return h.call("busy_bar_request", json{{"method", "GET"}, {"url", url}, {"token", "pw"}, {"body", nullptr}});
  };
  for (const std::string& url : {other.origin() + "/api/display/draw", other.origin() + "/secret", bar + "/secret",
                                 bar + "/api/../secret", std::string("http://192.168.1.1/api/x")}) {
    const framework::Reply refused = request(url);
    EXPECT_FALSE(refused.ok) << url;
    EXPECT_EQ(refused.value, "Vantle sends BUSY Bar requests only to the bar\u2019s address and the BUSY cloud API, not to " +
                                 url + ".");
    EXPECT_FALSE(h.call("busy_bar_keep", json{{"url", url}, {"token", "pw"}, {"body", {{"x", 1}}}}).ok) << url;
  }
  EXPECT_EQ(other.requests().size(), 0u);
  EXPECT_EQ(h.bar.requests().size(), 0u);
  EXPECT_EQ(h.link->keeper().kept(), std::nullopt);

  h.bar.script(busy::testing::Scripted::reply(200, "{}"));
  EXPECT_TRUE(request(bar + "/api/status").ok);
  ASSERT_EQ(h.bar.requests().size(), 1u);

  // A drawing kept for the bar stops when the settings name another address.
  ASSERT_TRUE(h.call("busy_bar_keep", json{{"url", bar + "/api/display/draw"}, {"token", nullptr}, {"body", {{"x", 1}}}}).ok);
  ASSERT_GE(h.bar.wait_for_requests(2, 3s), 2u);
  ASSERT_TRUE(h.call("busy_bar_address", json{{"address", other.origin()}}).ok);
  std::this_thread::sleep_for(100ms);  // a repeat already under way still completes
  const std::size_t sent = h.bar.requests().size();
  std::this_thread::sleep_for(700ms);  // three and a half periods
  EXPECT_EQ(h.bar.requests().size(), sent) << "the keeper went on drawing at an address no longer named";
  EXPECT_FALSE(request(bar + "/api/status").ok);
}

// How the page can empty the keep slot: the clear sends all three null; a missing url or body does too.
struct ClearCase {
  const char* name;
  json args;  // "URL" stands for the bar's draw URL
};

class KeepClearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(KeepClearing, KeepRepeatsTheDrawingUntilTheSlotIsEmptied) {
  Harness h;  // the keeper repeats every 200 ms here
  const std::string url = h.bar.origin() + "/api/display/draw";
  EXPECT_TRUE(h.call("busy_bar_keep", json{{"url", url}, {"token", "pw"}, {"body", {{"x", 1}}}}).ok);
  ASSERT_GE(h.bar.wait_for_requests(2, 3s), 2u);  // repeated, not just sent once
  for (const auto& r : h.bar.requests()) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/display/draw");
    EXPECT_EQ(r.body, R"({"x":1})");
  }

  json args = GetParam().args;
  if (args.contains("url") && args["url"] == "URL") args["url"] = url;
  const framework::Reply cleared = h.call("busy_bar_keep", args);
  ASSERT_TRUE(cleared.ok) << cleared.value;
  EXPECT_TRUE(cleared.value.is_null());
  EXPECT_EQ(h.link->keeper().kept(), std::nullopt);

  std::this_thread::sleep_for(100ms);  // a repeat already under way still completes
  const std::size_t sent = h.bar.requests().size();
  std::this_thread::sleep_for(700ms);  // three and a half periods
  EXPECT_EQ(h.bar.requests().size(), sent) << "the keeper went on repeating a cleared drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Clears, KeepClearing,
    ::testing::Values(ClearCase{"AllThreeNull", {{"url", nullptr}, {"token", nullptr}, {"body", nullptr}}},
                      ClearCase{"UrlWithoutBody", {{"url", "URL"}}},
                      ClearCase{"UrlWithNullBody", {{"url", "URL"}, {"token", "pw"}, {"body", nullptr}}},
                      ClearCase{"BodyWithoutUrl", {{"body", {{"x", 1}}}}},
                      ClearCase{"NoArguments", json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BusyCommandsTest, AKeepThatDoesNotDecodeLeavesTheDrawingKept) {
  Harness h;
  const std::string url = h.bar.origin() + "/api/display/draw";
  EXPECT_TRUE(h.call("busy_bar_keep", json{{"url", url}, {"token", nullptr}, {"body", {{"x", 1}}}}).ok);
  const busy::KeepRequest kept{url, std::nullopt, {{"x", 1}}};
  EXPECT_FALSE(h.call("busy_bar_keep", json{{"url", 5}, {"token", nullptr}, {"body", nullptr}}).ok);
  EXPECT_FALSE(h.call("busy_bar_keep", json{{"url", nullptr}, {"token", 5}, {"body", nullptr}}).ok);
  EXPECT_EQ(h.link->keeper().kept(), kept);
  const std::size_t before = h.bar.requests().size();
  EXPECT_GT(h.bar.wait_for_requests(before + 1, 3s), before);  // still repeated
}

TEST(BusyCommandsTest, ListenForwardsPressesAndHandledLogsTheirDelay) {
  Harness h;
  EXPECT_TRUE(h.call("busy_bar_listen", json{{"address", h.bar.origin()}}).ok);
  ASSERT_TRUE(h.bar.wait_until([&] { return h.bar.streams_open() == 1; }, 3s));
  h.bar.push(busy::testing::status_with(busy::testing::key_event(2, 1)));
  ASSERT_TRUE(h.bar.wait_until(
      [&] {
        std::lock_guard lock(h.mutex);
        return !h.events.empty();
      },
      3s));
  {
    std::lock_guard lock(h.mutex);
    EXPECT_EQ(h.events.at(0), json::parse(R"({"kind":"key","key":2,"down":false,"step":null,"seq":1})"));
  }
  EXPECT_TRUE(h.call("busy_bar_handled", json{{"seq", 1}, {"outcome", "handled"}}).ok);
  std::lock_guard lock(h.mutex);
  EXPECT_EQ(h.lines.back().rfind("press #1 (key 2 up) reached the window after ", 0), 0u) << h.lines.back();
}

}  // namespace
}  // namespace vantle::app
