// The command table and the dispatcher: matching, sync and async bodies, and the answers of the
// requests no body handles.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "framework/async_runtime.h"
#include "main/command_table.h"
#include "main/dispatcher.h"

namespace vantle::app {
namespace {

using framework::Reply;
using framework::Request;
using nlohmann::json;

// Collects the replies a request receives, from any thread.
class Replies {
 public:
  // Each call appends to both vectors under one lock, so a reply and its thread share an index.
  // The callback points at this object, which must outlive it.
  framework::Responder responder() {
    return [this](Reply r) {
      std::lock_guard lock(m_);
      replies_.push_back(std::move(r));
      threads_.push_back(std::this_thread::get_id());
      cv_.notify_all();
    };
  }
  // Waits (up to a generous bound for slow machines) until `n` replies have arrived.
  bool wait_for(std::size_t n) {
    // Compares with >= so that surplus replies do not make it hang; tests that care about the
    // exact count check all().size(). Returns false when the time runs out.
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return replies_.size() >= n; });
  }
  // Returns a copy, so the caller can inspect it without the lock while replies may still arrive.
  std::vector<Reply> all() {
    std::lock_guard lock(m_);
    return replies_;
  }
  // at() throws std::out_of_range when there is no reply yet, so call this after a successful
  // wait_for(1) or after a sync command was handled.
  Reply first() {
    std::lock_guard lock(m_);
    return replies_.at(0);
  }
  std::thread::id thread() {
    std::lock_guard lock(m_);
    return threads_.at(0);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Reply> replies_;
  std::vector<std::thread::id> threads_;
};

// The responder inside the returned request refers to `replies`, so that object must live until
// the last answer has come. The window defaults to "main".
Request request(std::string command, json args, Replies& replies, std::string window = "main") {
  Request r;
  r.command = std::move(command);
  r.args = std::move(args);
  r.window = std::move(window);
  r.respond = replies.responder();
  return r;
}

// Drains the async runtime so tests can check that nothing else arrives.
void drain(framework::AsyncRuntime& rt) {
  // Posts 16 small tasks behind the work already queued on the io context and waits until all have
  // run, which gives a stray second reply or an unwanted body time to show up. Work on the
  // blocking pool is not waited for.
  std::mutex m;
  std::condition_variable cv;
  int done = 0;
  const int n = 16;
  for (int i = 0; i < n; ++i)
    boost::asio::post(rt.io(), [&] {
      std::lock_guard lock(m);
      ++done;
      // Notified under the lock, so the waiting function cannot return and destroy cv while it is
      // still in use here.
      cv.notify_all();
    });
  std::unique_lock lock(m);
  cv.wait_for(lock, std::chrono::seconds(10), [&] { return done == n; });
}

// ---- the table -------------------------------------------------------------------------------

TEST(CommandTable, HoldsSeventeenSyncAndFourteenAsyncCommands) {
  // Checks the shape of the table itself, with no dispatcher involved: unique names, lengths
  // within the declared bounds, camelCase argument keys and the right mode for each command.
  const auto table = command_table();
  // And the credential store's three, toggle_mini (the mini timer from the main window) and
  // busy_bar_address (where bar requests may go).
  ASSERT_EQ(table.size(), 31u + 3u + 1u + 1u);
  std::set<std::string_view> names;
  int sync = 0, async = 0;
  for (const CommandSpec& c : table) {
    // insert() reports false in its second member when the name was already there.
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate " << c.name;
    EXPECT_GE(c.name.size(), kMinCommandName) << c.name;
    EXPECT_LE(c.name.size(), kMaxCommandName) << c.name;
    // The mode can be told from the name: the apple_ and secret_ families and busy_bar_request are
    // async and the rest sync. A new async command outside these families needs this condition
    // extended.
    const bool async_by_name =
        c.name.starts_with("apple_") || c.name == "busy_bar_request" || c.name.starts_with("secret_");
    EXPECT_EQ(c.mode == Mode::Async, async_by_name) << c.name;
    (c.mode == Mode::Sync ? sync : async)++;
    for (const ArgSpec& a : c.args)
      EXPECT_EQ(a.key.find('_'), std::string_view::npos) << c.name << " key " << a.key << " is not camelCase";
  }
  // toggle_mini and busy_bar_address are the two added sync commands, and the three of the
  // credential store are async: 19 + 17 gives the 36 rows asserted above.
  EXPECT_EQ(sync, 17 + 2);
  EXPECT_EQ(async, 14 + 3);
}

TEST(CommandTable, FindsEveryNameByLengthThenBytes) {
  for (const CommandSpec& c : command_table()) {
    const CommandSpec* found = find_command(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->name, c.name);
    // Compares addresses, not contents: find_command must return a pointer into the table, and
    // command_index must give the position of that very row.
    EXPECT_EQ(&command_table()[command_index(*found)], found);
  }
  // Four commands share the shortest length; a fifth name of that length is none of them.
  int ten = 0;
  // The comparison yields a bool, which adds 1 for each name of ten characters.
  for (const CommandSpec& c : command_table()) ten += c.name.size() == 10;
  EXPECT_EQ(ten, 4);
  // Near misses of real names: "set_timin" is one character short, "set_timinG" has the right
  // length but a wrong last byte, and "set_timing " carries a trailing blank. The name with the
  // NUL needs its explicit length of 10, or the view would end after "set_" and no longer test a
  // comparison of all the bytes.
  for (std::string_view miss : std::initializer_list<std::string_view>{"", "set_timin", "set_timinG", "apple_notez", "set_timing ", "SET_TIMING",
                                "apple_local_network_probeX", std::string_view("set_\0iming", 10)})
    EXPECT_EQ(find_command(miss), nullptr) << miss;
}

// ---- grants by window ----------------------------------------------------------------------

// With a permission table, a window may call only what a row grants it; a refusal names the command
// (and what it acts on) and the window, and neither decodes the arguments nor runs the body.
TEST(Guarded, RefusesWhatTheWindowHasNoGrantForBeforeDecodingOrRunningIt) {
  framework::AsyncRuntime rt(1, 1);
  // The dispatcher is given the address of this table, so the table is declared first and outlives
  // it. Each row lists window patterns, then grants; "team-*" covers team-7, and
  // "secret_read:hub_token" grants the command for that one kind only.
  const framework::PermissionTable table{
      {{"main"}, {"open_team_window", "apple_status", "secret_read:hub_token"}, {}},
      {{"team-*"}, {"team_window_on_top", "secret_read:hub_token"}, {}},
      {{"main", "team-*"}, {"window|set_size"}, {}}};
  Dispatcher d(rt, &table);
  // Atomic because the async bodies count on a worker thread while the sync ones count on the
  // test's thread.
  std::atomic<int> runs{0};
  d.bind_sync("open_team_window", [&](const Args&, const Caller&) {
    ++runs;
    return Reply::success();
  });
  d.bind_sync("team_window_on_top", [&](const Args&, const Caller&) {
    ++runs;
    return Reply::success();
  });
  // The two async bodies differ only in name. Each answers at once, so a single reply per request
  // is enough to wait for.
  for (const char* name : {"apple_status", "secret_read"})
    d.bind_async(name, [&](const Args&, const Caller&, framework::Responder respond) {
      ++runs;
      respond(Reply::success());
    });
  // In UTF-8 the first é takes bytes 40 and 41. The refusal below is expected to hold the 39 k's
  // and an ellipsis, so the character is dropped whole and not split in the middle.
  const std::string long_kind = std::string(39, 'k') + "\u00e9\u00e9";  // a character across the cut
  struct Case {
    std::string window;
    std::string command;
    json args;
    std::optional<std::string> refusal;  // nothing: it runs (or fails on its arguments)
  };
  // "quick" and the empty window match no row and are granted nothing. For set_timing no body is
  // bound, yet the answer is the refusal and not "not available", so the grant is checked before
  // that. Likewise workspaceId -1 gets no complaint about its value.
  const Case cases[] = {
      {"main", "open_team_window", {{"workspaceId", 12}, {"title", "Acme"}}, std::nullopt},
      {"team-7", "team_window_on_top", {{"onTop", true}}, std::nullopt},
      {"main", "apple_status", json::object(), std::nullopt},
      {"main", "secret_read", {{"kind", "hub_token"}, {"hubUrl", "http://127.0.0.1:8000"}}, std::nullopt},
      {"team-7", "secret_read", {{"kind", "hub_token"}, {"hubUrl", "http://127.0.0.1:8000"}}, std::nullopt},
      // Refused whatever the arguments, bad ones included.
      {"team-7", "open_team_window", {{"workspaceId", -1}}, "Command open_team_window is not allowed for the window team-7"},
      {"main", "team_window_on_top", {{"onTop", true}}, "Command team_window_on_top is not allowed for the window main"},
      {"quick", "apple_status", json::object(), "Command apple_status is not allowed for the window quick"},
      {"", "apple_status", json::object(), "Command apple_status is not allowed for the window "},
      {"main", "set_timing", {{"active", true}}, "Command set_timing is not allowed for the window main"},
      // Granted by what it acts on.
      {"main", "secret_read", {{"kind", "busy_bar_token"}, {"hubUrl", nullptr}},
       "Command secret_read (kind busy_bar_token) is not allowed for the window main"},
      {"team-7", "secret_read", {{"kind", long_kind}}, "Command secret_read (kind " + std::string(39, 'k') + "\u2026) is not allowed for the window team-7"},
  };
  // Counted along with the rows that carry no refusal, five of the twelve, so that added rows need
  // no change here.
  int expected_runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window + " " + c.command);
    Replies replies;
    Request r = request(c.command, c.args, replies, c.window);
    // A refused request still counts as handled, because the dispatcher has answered it itself.
    ASSERT_TRUE(d.handle(r));
    ASSERT_TRUE(replies.wait_for(1));
    if (c.refusal) {
      EXPECT_FALSE(replies.first().ok);
      EXPECT_EQ(replies.first().value, *c.refusal);
      // dump() throws on invalid UTF-8, so this fails if the shortened kind ends in half a
      // character.
      EXPECT_NO_THROW((void)replies.first().value.dump());
    } else {
      EXPECT_TRUE(replies.first().ok) << replies.first().value;
      ++expected_runs;
    }
  }
  // Lets a body that was wrongly started for a refused request finish before the count is
  // compared.
  drain(rt);
  EXPECT_EQ(runs.load(), expected_runs);
}

// What a command acts on must be a text to be asked about; anything else is the decoder's to refuse.
TEST(Guarded, LeavesAScopeThatIsNoTextToTheDecoder) {
  framework::AsyncRuntime rt(1, 1);
  const framework::PermissionTable table{{{"main"}, {"secret_read:hub_token"}, {}}};
  Dispatcher d(rt, &table);
  // One request lacks the kind and the other has a number for it. Neither gives a text to look up
  // in the grants.
  for (const json& args : {json::object(), json{{"kind", 5}}}) {
    Replies replies;
    Request r = request("secret_read", args, replies);
    ASSERT_TRUE(d.handle(r));
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_FALSE(replies.first().ok);
    // The complaint has to be about the argument `kind`, and the next check makes sure it is not
    // worded as a missing grant.
    EXPECT_TRUE(replies.first().value.get<std::string>().find("kind") != std::string::npos) << replies.first().value;
    EXPECT_EQ(replies.first().value.get<std::string>().find("not allowed"), std::string::npos) << replies.first().value;
  }
  // The looked-up name is the command, a colon and the kind. A kind of 5 yields nullopt, which
  // leaves the refusal to the decoder. set_timing has no scope argument, so the stray kind is
  // ignored and the bare command name comes back.
  EXPECT_EQ(permission_name(*find_command("secret_read"), {{"kind", "hub_token"}}), "secret_read:hub_token");
  EXPECT_EQ(permission_name(*find_command("secret_read"), {{"kind", 5}}), std::nullopt);
  EXPECT_EQ(permission_name(*find_command("set_timing"), {{"kind", "x"}}), "set_timing");
}

// ---- not handled ---------------------------------------------------------------------------

class UnknownName : public ::testing::TestWithParam<std::string> {};

// Labels go by position, because values such as "" and "plugin:event|emit" cannot serve as test
// names. The array must keep the order and the length of the Values list below; an added value
// without a label would read past its end.
std::string unknown_name_label(const ::testing::TestParamInfo<std::string>& info) {
  static const char* const labels[] = {"empty", "ten_characters", "apple_prefix",
                                       "one_too_long", "plugin_command", "very_long"};
  return labels[info.index];
}

TEST_P(UnknownName, IsNotHandledAndLeftToTheFramework) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  Replies replies;
  Request r = request(GetParam(), json::object(), replies);
  // false means that the request was left alone, without an answer. The drain that follows shows
  // that none arrives later either.
  EXPECT_FALSE(d.handle(r));
  drain(rt);
  EXPECT_TRUE(replies.all().empty());
  EXPECT_EQ(not_found_text(GetParam()), "Command " + GetParam() + " not found");
  // The framework answers with that same text.
  EXPECT_EQ(framework::command_not_found(GetParam()), not_found_text(GetParam()));
}

// "abcdefghij" has the ten characters of four real names, and "set_timings" is set_timing with one
// more letter, so neither length nor prefix alone may count as a match.
INSTANTIATE_TEST_SUITE_P(Names, UnknownName,
                         ::testing::Values("", "abcdefghij", "apple_nope", "set_timings", "plugin:event|emit",
                                           std::string(10000, 'x')),
                         unknown_name_label);

// Both blanks around the missing name stay, hence the double space.
TEST(NotFoundText, NamesTheEmptyNameToo) { EXPECT_EQ(not_found_text(""), "Command  not found"); }

// ---- sync ----------------------------------------------------------------------------------

TEST(SyncCommand, RunsItsBodyAtOnceOnTheCallingThreadWithArgumentsAndCaller) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  // Needs no lock: the body writes it inside handle(), on the thread that reads it afterwards.
  std::thread::id body_thread;
  d.bind_sync("open_team_window", [&](const Args& a, const Caller& c) {
    body_thread = std::this_thread::get_id();
    return Reply::success(json{{"label", "team-" + std::to_string(a.u64("workspaceId"))},
                               {"title", a.str("title")},
                               {"caller", c.window}});
  });
  Replies replies;
  // The surplus argument x is tolerated, and "quick" is expected back as the caller's window.
  Request r = request("open_team_window", {{"workspaceId", 12}, {"title", "Acme"}, {"x", 1}}, replies, "quick");
  ASSERT_TRUE(d.handle(r));
  // Answered before handle() returned, on this thread.
  ASSERT_EQ(replies.all().size(), 1u);
  EXPECT_EQ(body_thread, std::this_thread::get_id());
  EXPECT_EQ(replies.thread(), std::this_thread::get_id());
  EXPECT_TRUE(replies.first().ok);
  // workspaceId 12 is read as an unsigned number and comes back in "team-12".
  EXPECT_EQ(replies.first().value, json({{"label", "team-12"}, {"title", "Acme"}, {"caller", "quick"}}));
}

TEST(SyncCommand, RefusesBadArgumentsWithoutRunningTheBody) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  // A plain int is enough, as a sync body would run on this thread.
  int runs = 0;
  d.bind_sync("open_team_window", [&](const Args&, const Caller&) {
    ++runs;
    return Reply::success();
  });
  // An id has to be a whole number that is not negative: 3.5 breaks the first condition and -1 the
  // second.
  for (json id : {json(3.5), json(-1)}) {
    Replies replies;
    Request r = request("open_team_window", {{"workspaceId", id}, {"title", "Acme"}}, replies);
    ASSERT_TRUE(d.handle(r));
    ASSERT_EQ(replies.all().size(), 1u);
    EXPECT_FALSE(replies.first().ok);
    // Only the start is compared, since the reason after the colon differs between the two values.
    EXPECT_TRUE(replies.first().value.get<std::string>().starts_with(
        "invalid args `workspaceId` for command `open_team_window`: "));
  }
  Replies replies;
  // No body is bound for set_tray_state, and still the answer is about its argument. Decoding
  // therefore comes before the check for a missing body.
  Request r = request("set_tray_state", {{"title", nullptr}}, replies);
  ASSERT_TRUE(d.handle(r));
  EXPECT_EQ(replies.first().value,
            "invalid args `title` for command `set_tray_state`: invalid type: null, expected a string");
  EXPECT_EQ(runs, 0);
}

TEST(SyncCommand, WithoutABodyAnswersNotAvailableYet) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  Replies replies;
  Request r = request("system_idle_seconds", {{"extra", true}}, replies);
  // The name is in the table, so the dispatcher answers for it even without a body. Returning
  // false would make the framework report an existing command as not found.
  ASSERT_TRUE(d.handle(r));
  ASSERT_EQ(replies.all().size(), 1u);
  EXPECT_FALSE(replies.first().ok);
  EXPECT_EQ(replies.first().value, "system_idle_seconds is not available in this build yet.");
}

TEST(SyncCommand, BodyThatThrowsAnswersAPlainFailure) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  d.bind_sync("play_chime", [](const Args& a, const Caller&) -> Reply {
    // An int is no std::exception and has no what() to quote, so the answer falls back to "an
    // unknown error".
    if (a.str("kind") == "int") throw 7;
    throw std::runtime_error("no sound device");
  });
  // This failure comes from inside the body: `active` decodes correctly as a boolean, and only the
  // read as a string throws.
  d.bind_sync("set_timing", [](const Args& a, const Caller&) {
    (void)a.str("active");  // read with the wrong kind: a programming error, still an answer
    return Reply::success();
  });
  struct Case {
    std::string command;
    json args;
    std::string text;
  };
  for (const Case& c : {Case{"play_chime", {{"kind", "bell"}}, "play_chime failed: no sound device"},
                        Case{"play_chime", {{"kind", "int"}}, "play_chime failed: an unknown error"},
                        Case{"set_timing", {{"active", true}},
                             "set_timing failed: argument `active` is boolean, read as a string"}}) {
    Replies replies;
    Request r = request(c.command, c.args, replies);
    ASSERT_TRUE(d.handle(r));
    ASSERT_EQ(replies.all().size(), 1u);
    EXPECT_FALSE(replies.first().ok);
    EXPECT_EQ(replies.first().value, c.text);
  }
}

TEST(SyncCommand, RequestWithoutResponderIsStillHandledQuietly) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  // respond is left empty and close_mini has no body, so there is an answer to give and nowhere to
  // send it. handle() must cope with that and still return true.
  Request r;
  r.command = "close_mini";
  EXPECT_TRUE(d.handle(r));
}

// ---- async ---------------------------------------------------------------------------------

TEST(AsyncCommand, RunsOnAWorkerAndAnswersThroughTheResponder) {
  framework::AsyncRuntime rt(2, 1);
  Dispatcher d(rt);
  // Guards body_thread, which a worker writes and the test's thread reads.
  std::mutex m;
  std::thread::id body_thread;
  d.bind_async("apple_local_network_probe", [&](const Args& a, const Caller& c, framework::Responder respond) {
    {
      std::lock_guard lock(m);
      body_thread = std::this_thread::get_id();
    }
    // Blocking work goes to the blocking pool, which answers from its own thread.
    boost::asio::post(rt.blocking(), [host = a.str("host"), port = a.u64("port"), window = c.window, respond] {
      // Uses only the copies made in the capture list. The body's arguments and caller are
      // references, and this job may run after the body has returned.
      respond(Reply::success(json{{"host", host}, {"port", port}, {"window", window}}));
    });
  });
  Replies replies;
  Request r = request("apple_local_network_probe", {{"host", "127.0.0.1"}, {"port", 8080}}, replies, "team-7");
  ASSERT_TRUE(d.handle(r));
  ASSERT_TRUE(replies.wait_for(1));
  EXPECT_TRUE(replies.first().ok);
  EXPECT_EQ(replies.first().value, json({{"host", "127.0.0.1"}, {"port", 8080}, {"window", "team-7"}}));
  std::lock_guard lock(m);
  EXPECT_NE(body_thread, std::this_thread::get_id());
  // A default id stands for no thread. Without this check the one before it would also pass if the
  // body had never stored its id.
  EXPECT_NE(body_thread, std::thread::id{});
}

TEST(AsyncCommand, DecodesInsideTheTaskAndAnswersItsFailure) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  // Atomic because the body, if it ran, would count on a worker.
  std::atomic<int> runs{0};
  d.bind_async("apple_local_network_probe", [&](const Args&, const Caller&, framework::Responder respond) {
    ++runs;
    respond(Reply::success());
  });
  Replies replies;
  // 70000 is a valid integer but above 65535, so the refusal is about the range and not the type.
  Request r = request("apple_local_network_probe", {{"host", "127.0.0.1"}, {"port", 70000}}, replies);
  // handle() returns true although the arguments are bad, since they are not yet decoded when the
  // request is accepted.
  ASSERT_TRUE(d.handle(r));
  ASSERT_TRUE(replies.wait_for(1));
  EXPECT_FALSE(replies.first().ok);
  EXPECT_EQ(replies.first().value,
            "invalid args `port` for command `apple_local_network_probe`: invalid value: integer `70000`, "
            "expected a port (0 to 65535)");
  // The refusal arrives from another thread, which shows that decoding happens in the task and not
  // inside handle().
  EXPECT_NE(replies.thread(), std::this_thread::get_id());
  EXPECT_EQ(runs.load(), 0);
}

TEST(AsyncCommand, WithoutABodyAnswersNotAvailableYet) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  Replies replies;
  // The arguments are null here and not an empty object. The answer concerns the missing body, so
  // null passes the decoder for this command.
  Request r = request("apple_status", nullptr, replies);
  ASSERT_TRUE(d.handle(r));
  ASSERT_TRUE(replies.wait_for(1));
  EXPECT_EQ(replies.first().value, "apple_status is not available in this build yet.");
}

// Four bodies that break the rule of one answer per request in different ways. The page must get
// one reply from each: the body's first answer if it gave one, otherwise a failure made by the
// dispatcher.
TEST(AsyncCommand, AlwaysSettlesExactlyOnce) {
  framework::AsyncRuntime rt(2, 1);
  Dispatcher d(rt);
  // Throws before answering.
  d.bind_async("apple_note", [](const Args&, const Caller&, framework::Responder) {
    // Thrown on a worker, so it has to be caught in the task and turned into the reply; nothing in
    // handle() could catch it.
    throw std::runtime_error("script runner missing");
  });
  // Drops its responder without answering.
  d.bind_async("apple_calendars", [](const Args&, const Caller&, framework::Responder) {});
  // Answers twice; only the first counts.
  d.bind_async("apple_reminder_lists", [](const Args&, const Caller&, framework::Responder respond) {
    respond(Reply::success("first"));
    // Reaches the same responder after it has settled and must have no effect.
    respond(Reply::success("second"));
  });
  // Answers, then throws.
  d.bind_async("apple_event_delete", [](const Args&, const Caller&, framework::Responder respond) {
    respond(Reply::failure(json{{"code", "not_found"}, {"message", "No such event."}}));
    // The answer has already gone out, so this exception must not add an "apple_event_delete
    // failed: late" after it.
    throw std::runtime_error("late");
  });
  struct Case {
    std::string command;
    json args;
    Reply expected;
  };
  const std::vector<Case> cases{
      {"apple_note", {{"id", "n1"}}, Reply::failure("apple_note failed: script runner missing")},
      {"apple_calendars", json::object(), Reply::failure("apple_calendars failed: it ended without an answer")},
      {"apple_reminder_lists", json::object(), Reply::success("first")},
      {"apple_event_delete", {{"eventId", "e"}},
       Reply::failure(json{{"code", "not_found"}, {"message", "No such event."}})},
  };
  for (const Case& c : cases) {
    Replies replies;
    Request r = request(c.command, c.args, replies);
    ASSERT_TRUE(d.handle(r));
    ASSERT_TRUE(replies.wait_for(1)) << c.command;
    // The first reply alone does not prove the count. Draining gives a wrongly sent second one the
    // chance to be recorded before all() is taken.
    drain(rt);
    const auto all = replies.all();
    ASSERT_EQ(all.size(), 1u) << c.command;
    EXPECT_EQ(all[0].ok, c.expected.ok) << c.command;
    EXPECT_EQ(all[0].value, c.expected.value) << c.command;
  }
}

TEST(AsyncCommand, SeveralInFlightAnswerInTheOrderTheyFinish) {
  // The slow job keeps a blocking thread busy while it waits, so the pool needs a second one for
  // the fast job. With a single thread, fast would queue behind slow until the ten seconds were
  // over, and the order would be reversed.
  framework::AsyncRuntime rt(2, 2);
  Dispatcher d(rt);
  std::mutex m;
  std::condition_variable cv;
  bool release_first = false;
  d.bind_async("apple_note", [&](const Args& a, const Caller&, framework::Responder respond) {
    // Copied out of the arguments because the posted job outlives this body.
    const std::string id = a.str("id");
    boost::asio::post(rt.blocking(), [&, id, respond] {
      if (id == "slow") {
        std::unique_lock lock(m);
        // The predicate makes the order of release and wait irrelevant: if the flag is already
        // set, the job goes straight on. The time limit keeps a failed test from blocking the pool
        // for good.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release_first; });
      }
      respond(Reply::success(id));
    });
  });
  Replies replies;
  Request slow = request("apple_note", {{"id", "slow"}}, replies);
  Request fast = request("apple_note", {{"id", "fast"}}, replies);
  ASSERT_TRUE(d.handle(slow));
  ASSERT_TRUE(d.handle(fast));
  // Waits before releasing the slow job, so the first reply can only be the fast one although it
  // was requested second.
  ASSERT_TRUE(replies.wait_for(1));
  {
    // Set under the mutex, so the change cannot slip in between the slow job's check of the flag
    // and its going to sleep, which would lose the notification.
    std::lock_guard lock(m);
    release_first = true;
  }
  cv.notify_all();
  ASSERT_TRUE(replies.wait_for(2));
  const auto all = replies.all();
  EXPECT_EQ(all[0].value, "fast");
  EXPECT_EQ(all[1].value, "slow");
}

// ---- binding ---------------------------------------------------------------------------------

TEST(Binding, RefusesNamesOutsideTheTableOrOfTheOtherMode) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  auto sync = [](const Args&, const Caller&) { return Reply::success(); };
  auto async = [](const Args&, const Caller&, framework::Responder r) { r(Reply::success()); };
  // A wrong mode or an unknown name is a programming error and throws when the body is bound, not
  // when the command is first called.
  EXPECT_THROW(d.bind_sync("apple_status", sync), std::logic_error);
  EXPECT_THROW(d.bind_async("set_timing", async), std::logic_error);
  EXPECT_THROW(d.bind_sync("no_such_command", sync), std::logic_error);
  // The refused attempts above leave no trace: both names can still be bound in their proper mode.
  EXPECT_NO_THROW(d.bind_sync("set_timing", sync));
  EXPECT_NO_THROW(d.bind_async("apple_status", async));
}

TEST(Binding, InvokeHandlerIsTheDispatchersHandle) {
  framework::AsyncRuntime rt(1, 1);
  Dispatcher d(rt);
  d.bind_sync("busy_bar_claim", [](const Args& a, const Caller&) {
    return Reply::success(json{{"ok", a.boolean("take")}, {"held_by", nullptr}});
  });
  // Taken after the body was bound; the handler must lead to the same bindings as d.handle().
  framework::InvokeHandler handler = d.invoke_handler();
  Replies replies;
  Request r = request("busy_bar_claim", {{"take", true}}, replies);
  EXPECT_TRUE(handler(r));
  // Read without waiting, because busy_bar_claim is sync and has answered before the handler
  // returned.
  EXPECT_EQ(replies.first().value, json({{"ok", true}, {"held_by", nullptr}}));
  // One letter more than the bound name, so the handler must pass on the false that leaves the
  // request to the framework.
  Request unknown = request("busy_bar_claims", json::object(), replies);
  EXPECT_FALSE(handler(unknown));
}

}  // namespace
}  // namespace vantle::app
