/*
 * Runs a StatusListener against a FakeBar over a real WebSocket: the bar pushes protobuf status
 * messages, and the hooks capture the resulting events, log lines and listening flags. Everything
 * arrives asynchronously, so tests wait on a condition with wait_until() before they check, and
 * read the captured vectors through helpers that lock and copy. Shortened timings bring pings,
 * silence limits and retries within a few seconds. A separate table test covers how an address is
 * turned into a host.
 */
#include "busy/listener.h"

#include <gtest/gtest.h>

#include <mutex>

#include "busy/tests/fake_bar.h"
#include "busy/tests/pb_encode.h"

using namespace vantle::busy;
using namespace vantle::busy::testing;
using namespace std::chrono_literals;
using vantle::diag::LogLevel;
using nlohmann::json;

// An address as typed and the host expected from it, where nullopt means there is nothing to
// listen to. A port stays part of the host; https, a bare address and blanks give none.
struct HostCase {
  std::optional<std::string> address;
  std::optional<std::string> host;
};

class ListenAddress : public ::testing::TestWithParam<HostCase> {};

TEST_P(ListenAddress, ListensOnlyToHttpAddresses) { EXPECT_EQ(listen_host(GetParam().address), GetParam().host); }

INSTANTIATE_TEST_SUITE_P(Addresses, ListenAddress,
                         ::testing::Values(HostCase{"  http://10.0.4.20//  ", "10.0.4.20"},
                                           HostCase{"http://10.0.4.20:8080", "10.0.4.20:8080"},
                                           HostCase{"http://", std::nullopt},  // the slashes of "http://" go with the trailing ones
                                           HostCase{"https://10.0.4.20", std::nullopt},
                                           HostCase{"https://api.busy.app", std::nullopt},
                                           HostCase{"10.0.4.20", std::nullopt},
                                           HostCase{"   ", std::nullopt},
                                           HostCase{std::nullopt, std::nullopt}));

namespace {

// A listener with short periods against the fake bar, its events and log lines captured.
struct ListenerFixture : ::testing::Test {
  FakeBar bar;
  // Guards events, lines and listening, which the hooks fill while the test thread reads them.
  std::mutex mutex;
  std::vector<json> events;
  std::vector<LogLine> lines;
  std::vector<bool> listening;
  std::atomic<bool> may_drive{true};
  // Declared last, so that it would be destroyed before the state its hooks capture, even without
  // the reset in TearDown.
  std::optional<StatusListener> listener;

  // The silence limit spans six ping periods, so a bar that answers with pongs stays well inside
  // it. A retry waits ten wait steps, which makes 0.5 s here.
  ListenerTimings fast() {
    ListenerTimings t;
    t.read_timeout = 100ms;
    t.write_timeout = 100ms;
    t.ping_every = 100ms;
    t.silence_limit = 600ms;
    t.wait_step = 50ms;
    t.connect_limit = 1s;
    t.ledger = {300ms, 2s};
    return t;
  }
  void start(ListenerTimings timings) {
    ListenerHooks hooks;
    hooks.emit = [this](const std::string& name, const json& payload) {
      std::lock_guard lock(mutex);
      EXPECT_EQ(name, "busy-bar-input");
      events.push_back(payload);
    };
    hooks.may_drive = [this] { return may_drive.load(); };
    hooks.log = [this](LogLevel level, const std::string& text) {
      std::lock_guard lock(mutex);
      lines.push_back({level, text});
    };
    // A fixed state, visible but neither minimised nor focused, which the warning about an
    // unanswered press must repeat.
    hooks.main_window = [] { return WindowState{true, false, false}; };
    hooks.set_listening = [this](bool on) {
      std::lock_guard lock(mutex);
      listening.push_back(on);
    };
    listener.emplace(std::move(hooks), timings);
  }
  // The listener exists before each test but has no address yet; it connects once a test calls
  // listen().
  void SetUp() override { start(fast()); }
  void TearDown() override { listener.reset(); }

  // Returns a copy, so the caller can walk it unlocked while the hooks go on appending.
  std::vector<json> got_events() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::vector<LogLine> got_lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  int count_lines(const std::string& prefix) {
    std::lock_guard lock(mutex);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const LogLine& l) { return l.text.rfind(prefix, 0) == 0; }));
  }
  bool has_line(LogLevel level, const std::string& text) {
    std::lock_guard lock(mutex);
    return std::find(lines.begin(), lines.end(), LogLine{level, text}) != lines.end();
  }
  // Waits for the enable message as well as the open stream, so a test pushes only after the
  // listener has finished its opening step.
  void connect() {
    listener->listen(bar.origin());
    ASSERT_TRUE(bar.wait_until([&] { return bar.streams_open() == 1 && !bar.first_messages().empty(); }, 3s));
  }
};

}  // namespace

TEST_F(ListenerFixture, SendsTheEnableMessageAndForwardsNumberedEvents) {
  // The added spaces and slashes must be trimmed, as the log line below names the bare host and
  // port.
  listener->listen("  " + bar.origin() + "// ");
  ASSERT_TRUE(bar.wait_until([&] { return bar.streams_open() == 1 && !bar.first_messages().empty(); }, 3s));
  EXPECT_EQ(bar.first_messages().at(0), R"({"enable":true})");
  EXPECT_TRUE(has_line(LogLevel::Info, "listening to the bar at 127.0.0.1:" + std::to_string(bar.port())));
  EXPECT_TRUE(has_line(LogLevel::Info, "connected to the bar's status stream"));

  // Two key events travel in one status message and must come out as two events in order. The
  // second argument of key_event is 0 for down and 1 for up.
  bar.push(status_with(key_event(2, 0) + key_event(2, 1)));
  bar.push(status_with(dial_event(2)));
  ASSERT_TRUE(bar.wait_until([&] { return got_events().size() == 3; }, 3s));
  // Keys and dials share one sequence counter. A dial value of 2 becomes step 1; a later test
  // shows that 1 becomes step -1.
  EXPECT_EQ(got_events(), (std::vector<json>{
                              json::parse(R"({"kind":"key","key":2,"down":true,"step":null,"seq":1})"),
                              json::parse(R"({"kind":"key","key":2,"down":false,"step":null,"seq":2})"),
                              json::parse(R"({"kind":"dial","key":null,"down":null,"step":1,"seq":3})")}));
  EXPECT_TRUE(has_line(LogLevel::Debug, "press #1 (key 2 down) sent to the window"));
  EXPECT_TRUE(has_line(LogLevel::Debug, "press #3 (dial +1) sent to the window"));

  listener->handled(2, "toggled");
  const auto all = got_lines();
  EXPECT_EQ(all.back().level, LogLevel::Debug);
  // The measured time in the middle varies, so only the start and the last 12 characters, the
  // length of " ms: toggled", are compared.
  EXPECT_EQ(all.back().text.rfind("press #2 (key 2 up) reached the window after ", 0), 0u) << all.back().text;
  EXPECT_EQ(all.back().text.substr(all.back().text.size() - 12), " ms: toggled");
}

// An ignored press still uses up a number: the first is #1 and never reaches the window, so the
// first forwarded event carries seq 2.
TEST_F(ListenerFixture, NumbersButDoesNotForwardWhileAnotherCopyDrivesTheBar) {
  connect();
  may_drive = false;
  bar.push(status_with(key_event(1, 0)));
  // The log line proves that the first press was judged while may_drive was false; setting it back
  // earlier could let that press through.
  ASSERT_TRUE(bar.wait_until([&] { return count_lines("press #1") == 1; }, 3s));
  EXPECT_TRUE(has_line(LogLevel::Debug, "press #1 (key 1 down) ignored: another Vantle drives the bar"));
  may_drive = true;
  bar.push(status_with(key_event(1, 1)));
  ASSERT_TRUE(bar.wait_until([&] { return got_events().size() == 1; }, 3s));
  EXPECT_EQ(got_events()[0]["seq"], 2);
}

TEST_F(ListenerFixture, AMalformedMessageForwardsWhatCameBeforeTheFault) {
  connect();
  // The trailing field announces 90 bytes but only the 3 of "cut" follow, so decoding fails after
  // the key event has been read.
  bar.push(status_with(key_event(3, 0)) + tag(2, 2) + varint(90) + "cut");
  ASSERT_TRUE(bar.wait_until([&] { return got_events().size() == 1; }, 3s));
  // Both bytes have the varint continuation bit set, so the number never ends. No event comes of
  // it, and the dial pushed next must still arrive as the second event.
  bar.push("\xff\xff");
  bar.push(status_with(dial_event(1)));
  ASSERT_TRUE(bar.wait_until([&] { return got_events().size() == 2; }, 3s));
  EXPECT_EQ(got_events()[1]["step"], -1);
}

// The second listen() replaces the first, which may or may not have connected by then, so one or
// two accepted streams are both fine.
TEST_F(ListenerFixture, TwoListensLeaveOneConnection) {
  listener->listen(bar.origin());
  listener->listen(bar.origin());
  ASSERT_TRUE(bar.wait_until([&] { return bar.streams_accepted() >= 1; }, 3s));
  // The first listener ends within about one read time-out; only the second stays connected.
  ASSERT_TRUE(bar.wait_until([&] { return bar.streams_open() == 1 && bar.streams_accepted() <= 2; }, 3s));
  // Three read time-outs, long enough for a leftover first listener to show itself.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(bar.streams_open(), 1);
  bar.push(status_with(key_event(2, 0)));
  ASSERT_TRUE(bar.wait_until([&] { return got_events().size() >= 1; }, 3s));
  // Leaves time for a duplicate event from a second listener to turn up before the count is
  // checked.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(got_events().size(), 1u);  // one listener, one event
}

TEST_F(ListenerFixture, AnAddressThatIsNotHttpStopsTheListener) {
  connect();
  listener->listen("https://api.busy.app");
  EXPECT_TRUE(bar.wait_until([&] { return bar.streams_open() == 0; }, 3s));
  // The lock ends with the test body, before TearDown destroys the listener, whose hooks may still
  // need this mutex.
  std::lock_guard lock(mutex);
  EXPECT_EQ(listening, (std::vector<bool>{true, false}));
}

// A silent bar accepts the connection but sends no pongs, so the 600 ms limit runs out and a
// second connection follows. The limit is below one second, hence "0 s" in the log, and the case
// is not reported as an unreachable bar.
TEST_F(ListenerFixture, PingsASilentBarAndReconnectsAfterTheSilenceLimit) {
  bar.set_stream_mode(FakeBar::StreamMode::Silent);
  listener->listen(bar.origin());
  ASSERT_TRUE(bar.wait_until([&] { return bar.streams_accepted() >= 2; }, 4s));
  EXPECT_GE(count_lines("nothing from the bar for 0 s: connecting again"), 1);
  EXPECT_EQ(count_lines("can't reach the bar"), 0);
}

TEST_F(ListenerFixture, PingsEveryPeriodWhileTheBarIsQuiet) {
  connect();
  const int before = bar.pings_received();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const int pings = bar.pings_received() - before;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // About ten pings fit in the second; asking for three leaves room for a slow machine.
  EXPECT_GE(pings, 3);
  // Rounded down, 1005 ms gives 10, and one more is allowed for a ping at the edge of the window.
  EXPECT_LE(pings, elapsed / 100ms + 1);
  EXPECT_EQ(bar.streams_accepted(), 1);  // pongs count as signs of life: no reconnection
}

TEST_F(ListenerFixture, ADroppedStreamIsLoggedAndConnectedAgain) {
  connect();
  bar.drop_streams();
  // The log line is part of the condition because it may come later than the accept that the bar
  // counts.
  ASSERT_TRUE(bar.wait_until(
      [&] {
        return bar.streams_accepted() == 2 && bar.streams_open() == 1 &&
               count_lines("connected to the bar's status stream") == 2;
      },
      4s));
  EXPECT_EQ(count_lines("stream closed: "), 1);
}

TEST_F(ListenerFixture, AnUnreachableBarIsLoggedOncePerStreak) {
  listener->listen("http://127.0.0.1:" + std::to_string(FakeBar::closed_port()));
  std::this_thread::sleep_for(1800ms);  // three retries at 0.5 s
  EXPECT_EQ(count_lines("can't reach the bar ("), 1);
  const auto all = got_lines();
  const auto it = std::find_if(all.begin(), all.end(), [](const LogLine& l) { return l.text.rfind("can't", 0) == 0; });
  ASSERT_NE(it, all.end());
  // The text says 5 s although the shortened wait step makes the retries here come every 0.5 s.
  EXPECT_NE(it->text.find("); trying again every 5 s"), std::string::npos) << it->text;
}

TEST_F(ListenerFixture, WarnsAboutAPressTheWindowLeavesUnanswered) {
  connect();
  bar.push(status_with(key_event(2, 0)));
  ASSERT_TRUE(bar.wait_until([&] { return count_lines("press #1 (key 2 down) not answered") == 1; }, 3s));
  const auto all = got_lines();
  const auto it = std::find_if(all.begin(), all.end(), [](const LogLine& l) { return l.text.find("not answered") != std::string::npos; });
  EXPECT_EQ(it->level, LogLevel::Warn);
  EXPECT_NE(it->text.find(" ms; main window visible true, minimised false, focused false"), std::string::npos) << it->text;
  listener->handled(1, "handled");
  // An answer that comes after the warning is itself logged as a warning, while a prompt one is
  // logged at debug level.
  EXPECT_EQ(got_lines().back().level, LogLevel::Warn);
  EXPECT_EQ(got_lines().back().text.rfind("press #1 (key 2 down) reached the window after ", 0), 0u);
}

// Three accepts contain two waits, so at least 2 * 10 * 50 ms = 1 s must pass. The handshake
// succeeds each time, so the log speaks of a closed stream and not of an unreachable bar.
TEST_F(ListenerFixture, ABarThatDropsEveryConnectionIsRetriedAfterTheErrorWait) {
  bar.set_stream_mode(FakeBar::StreamMode::Dropping);
  const auto start = std::chrono::steady_clock::now();
  listener->listen(bar.origin());
  ASSERT_TRUE(bar.wait_until([&] { return bar.streams_accepted() >= 3; }, 5s));
  // Each retry waits ten steps (0.5 s here) after the stream closed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * 10 * 50ms);
  EXPECT_GE(count_lines("stream closed: "), 2);
  EXPECT_EQ(count_lines("can't reach the bar"), 0);
}
