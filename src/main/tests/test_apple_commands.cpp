// The apple_ commands as the page reaches them: through the dispatcher, with the helper run recorded,
// faked, or real on a store folder of its own.
#include "main/apple_commands.h"

#include <cmath>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "apple/helper_run.h"

namespace vantle::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Runs one command through a real dispatcher and records what would have gone to the helper. The
// runtime is declared first because the dispatcher is built on it. Read runs after call() has
// returned: the helper callback records before it answers, so the entry is there by then.
struct Harness {
  framework::AsyncRuntime runtime{1, 2};
  Dispatcher dispatcher{runtime};
  std::mutex mutex;
  std::vector<std::pair<std::string, json>> runs;

  // Without an answer function the helper echoes its word, as {"ran": "calendars"} for calendars,
  // so a test can see that the helper's data came back as the reply.
  explicit Harness(std::function<apple::BridgeResult(std::string_view, const json&)> answer = nullptr) {
    bind_apple_commands(dispatcher, runtime, [this, answer](std::string_view word, const json& input) {
      {
        std::lock_guard lock(mutex);
        runs.emplace_back(std::string(word), input);
      }
      return answer ? answer(word, input) : apple::BridgeResult{json{{"ran", std::string(word)}}};
    });
  }
  // The destructor body runs before any member is destroyed, so the runtime is shut down while the
  // mutex and runs, which the callback reaches through this, still exist.
  ~Harness() { runtime.shutdown(); }
  framework::Reply call(const std::string& command, json args) {
    // Shared because the reply callback is copied into the request and may outlive this call when
    // the wait below gives up.
    auto promise = std::make_shared<std::promise<framework::Reply>>();
    auto future = promise->get_future();
    framework::Request request{command, std::move(args), "main",
                               [promise](framework::Reply r) { promise->set_value(std::move(r)); }};
    EXPECT_TRUE(dispatcher.handle(request));
    // A reply that never comes turns into a failed reply after 20 seconds, so the test reports it
    // instead of hanging.
    if (future.wait_for(20s) != std::future_status::ready) return framework::Reply::failure("no reply");
    return future.get();
  }
};

// One call as the page makes it (command, args) and what the helper must be given for it (word,
// input).
struct SendCase {
  const char* command;
  json args;
  const char* word;
  json input;
};

// Page keys arrive in camel case and leave in snake case, for example listId as list_id. An
// optional value left out is sent as an explicit null, an "again" that is not a boolean is
// dropped, and a JSON input passes through untouched, null included.
TEST(AppleCommands, EachCommandSendsItsWordAndExactInput) {
  const json event = {{"calendar_id", "work"}, {"title", "Standup"}, {"start_at", 1.5e12}};
  const SendCase cases[] = {
      {"apple_status", json::object(), "status", json::object()},
      {"apple_request_access", {{"kind", "calendar"}}, "request-access", {{"kind", "calendar"}}},
      {"apple_request_access", {{"kind", "reminders"}, {"again", true}}, "request-access", {{"kind", "reminders"}, {"again", true}}},
      {"apple_request_access", {{"kind", "reminders"}, {"again", "yes"}}, "request-access", {{"kind", "reminders"}}},
      {"apple_reminder_lists", json::object(), "reminder-lists", json::object()},
      {"apple_reminders", {{"listId", "L1"}, {"completedSince", 1700000000000.25}}, "reminders",
       {{"list_id", "L1"}, {"completed_since", 1700000000000.25}}},
      {"apple_reminders", {{"listId", "L1"}, {"completedSince", nullptr}}, "reminders",
       {{"list_id", "L1"}, {"completed_since", nullptr}}},
      {"apple_reminders", {{"listId", "L1"}}, "reminders", {{"list_id", "L1"}, {"completed_since", nullptr}}},
      {"apple_reminder_save", {{"input", {{"title", "Milk"}, {"extra", {1, 2}}}}}, "reminder-save",
       {{"title", "Milk"}, {"extra", {1, 2}}}},
      {"apple_calendars", json::object(), "calendars", json::object()},
      {"apple_events", {{"from", 0.5}, {"to", 86400000}}, "events", {{"from", 0.5}, {"to", 86400000.0}, {"calendar_ids", nullptr}}},
      {"apple_events", {{"from", 1}, {"to", 2}, {"calendarIds", {"a", "b"}}}, "events",
       {{"from", 1.0}, {"to", 2.0}, {"calendar_ids", {"a", "b"}}}},
      {"apple_event_create", {{"input", event}}, "event-create", event},
      {"apple_event_update", {{"input", nullptr}}, "event-update", nullptr},
      {"apple_event_delete", {{"eventId", "E1"}}, "event-delete", {{"event_id", "E1"}}},
      {"apple_local_network_probe", {{"host", "192.168.1.20"}, {"port", 80}}, "local-network-probe",
       {{"host", "192.168.1.20"}, {"port", 80}}},
  };
  for (const auto& c : cases) {
    // A new harness for each case, so the count of one run belongs to this command alone.
    Harness h;
    const framework::Reply reply = h.call(c.command, c.args);
    ASSERT_EQ(h.runs.size(), 1u) << c.command;
    EXPECT_EQ(h.runs[0].first, c.word) << c.command;
    // Compared as text because json equality treats 1 and 1.0 as the same. The text shows that a
    // "from" of 1 goes out as 1.0 while port 80 stays an integer.
    EXPECT_EQ(h.runs[0].second.dump(), c.input.dump()) << c.command;
    // The status reply is normalised to its own fields, so the echoed word does not survive in it.
    if (std::string_view(c.command) != "apple_status") {
      EXPECT_EQ(reply.value, json({{"ran", c.word}})) << c.command;
    }
  }
}

// Builds the arguments by hand, since decoding refuses a number that is not finite. The results
// are compared as values, not as text: dump() writes infinity and NaN as null and would hide a
// number left in place.
TEST(AppleCommands, ANumberThatIsNotFiniteGoesAsNull) {
  Args args;
  args.put("listId", ArgKind::String, std::string("L1"));
  args.put("completedSince", ArgKind::OptNumber, HUGE_VAL);
  EXPECT_EQ(apple_helper_input("apple_reminders", args), json({{"list_id", "L1"}, {"completed_since", nullptr}}));
  Args range;
  range.put("from", ArgKind::Number, std::nan(""));
  range.put("to", ArgKind::Number, 5.0);
  // monostate stands for an optional argument that was not given.
  range.put("calendarIds", ArgKind::OptStringList, std::monostate{});
  EXPECT_EQ(apple_helper_input("apple_events", range), json({{"from", nullptr}, {"to", 5.0}, {"calendar_ids", nullptr}}));
}

// 70000 is above the port limit of 65535, so decoding fails and the command's helper call is not
// made.
TEST(AppleCommands, ARefusedPortNeverReachesTheHelper) {
  Harness h;
  const framework::Reply reply = h.call("apple_local_network_probe", {{"host", "h"}, {"port", 70000}});
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(h.runs.empty());
}

TEST(AppleCommands, AccessForAnotherKindIsRefusedWithoutStartingTheHelper) {
  // Near misses on purpose: only the exact lower-case words pass, so a capital letter or a
  // trailing space is refused, and the message quotes the text just as it was sent.
  for (const char* kind : {"contacts", "", "Calendar", "reminders "}) {
    Harness h;
    const framework::Reply reply = h.call("apple_request_access", {{"kind", kind}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, json({{"code", "failed"}, {"message", std::string("There is no access to ask for called \"") + kind + "\"."}}));
    EXPECT_TRUE(h.runs.empty()) << kind;
  }
}

// Covers both ways a helper run can fail. A returned BridgeError keeps its own code and message,
// while an exception becomes code "failed" with the exception's text.
TEST(AppleCommands, FailuresRejectWithTheErrorRecord) {
  Harness h([](std::string_view word, const json&) -> apple::BridgeResult {
    if (word == "calendars") return apple::BridgeError{"permission", "No access to Calendar."};
    throw std::runtime_error("pipe exploded");
  });
  const framework::Reply denied = h.call("apple_calendars", json::object());
  EXPECT_FALSE(denied.ok);
  EXPECT_EQ(denied.value, json({{"code", "permission"}, {"message", "No access to Calendar."}}));
  const framework::Reply thrown = h.call("apple_reminder_lists", json::object());
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.value, json({{"code", "failed"}, {"message", "pipe exploded"}}));
}

// The page can read the status without handling a rejection: whatever goes wrong, the reply is ok
// and has the three basic fields.
TEST(AppleCommands, StatusNeverRejectsAndIsNormalised) {
  struct Case {
    const char* what;
    apple::BridgeResult answer;
    json expect;
  };
  // What the page gets when nothing usable came back; the failed and malformed answers below all
  // reduce to it.
  const json none = {{"available", false}, {"reminders", "undetermined"}, {"calendar", "undetermined"}};
  // Each field is judged alone. An "available" of "yes" is no boolean and counts as false,
  // "restricted" is no known state and becomes undetermined, an access_file is passed on only when
  // it is an absolute path, and unknown fields are dropped.
  const Case cases[] = {
      {"helper missing", apple::BridgeError{"unavailable", std::string(apple::texts::kMissingHelper)}, none},
      {"null data", json(nullptr), none},
      {"a list", json::array({true}), none},
      {"as answered", json{{"available", true}, {"reminders", "granted"}, {"calendar", "denied"}},
       {{"available", true}, {"reminders", "granted"}, {"calendar", "denied"}}},
      {"odd values", json{{"available", "yes"}, {"reminders", "restricted"}, {"calendar", 1}}, none},
      {"available alone", json{{"available", true}},
       {{"available", true}, {"reminders", "undetermined"}, {"calendar", "undetermined"}}},
      {"an access file", json{{"available", true}, {"reminders", "denied"}, {"calendar", "granted"}, {"access_file", "/home/ada/access.json"}},
       {{"available", true}, {"reminders", "denied"}, {"calendar", "granted"}, {"access_file", "/home/ada/access.json"}}},
      {"an access file that is no absolute path", json{{"available", true}, {"access_file", "access.json"}},
       {{"available", true}, {"reminders", "undetermined"}, {"calendar", "undetermined"}}},
      {"an access file that is no text", json{{"available", true}, {"access_file", 7}},
       {{"available", true}, {"reminders", "undetermined"}, {"calendar", "undetermined"}}},
      {"other fields", json{{"available", true}, {"secret", "x"}},
       {{"available", true}, {"reminders", "undetermined"}, {"calendar", "undetermined"}}},
  };
  for (const auto& c : cases) {
    Harness h([&](std::string_view, const json&) { return c.answer; });
    const framework::Reply reply = h.call("apple_status", json::object());
    EXPECT_TRUE(reply.ok) << c.what;
    EXPECT_EQ(reply.value, c.expect) << c.what;
  }
  // An exception from the helper run ends in the same record as a returned error.
  Harness thrown([](std::string_view, const json&) -> apple::BridgeResult { throw std::runtime_error("x"); });
  EXPECT_EQ(thrown.call("apple_status", json::object()).value, none);
}

// Uses the real helper runner on a path that does not exist, so the failure comes from starting
// the program and not from a faked answer.
TEST(AppleCommands, StatusWithoutAHelperFileAnswersUnavailable) {
  framework::AsyncRuntime runtime{1, 1};
  Dispatcher dispatcher{runtime};
  bind_apple_commands(dispatcher, runtime, [](std::string_view word, const json& input) {
    return apple::run_apple_helper_at("/nonexistent/vantle-apple", word, input, 5s);
  });
  auto promise = std::make_shared<std::promise<framework::Reply>>();
  framework::Request request{"apple_status", json::object(), "main", [promise](framework::Reply r) { promise->set_value(std::move(r)); }};
  ASSERT_TRUE(dispatcher.handle(request));
  const framework::Reply reply = promise->get_future().get();
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, json({{"available", false}, {"reminders", "undetermined"}, {"calendar", "undetermined"}}));
  // No Harness here to do it, so the runtime is stopped by hand before the dispatcher and the
  // runtime are destroyed.
  runtime.shutdown();
}

}  // namespace
}  // namespace vantle::app
