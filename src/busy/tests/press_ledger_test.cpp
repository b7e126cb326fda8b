/*
 * Drives a PressLedger with made-up times and compares the resulting log lines word for word, so
 * no test waits or reads a clock. Presses go in with add, sweep hands back those unanswered for
 * three seconds, and answer turns a reply into its line. No ledger is shared between tests, so
 * their order does not matter.
 */
#include "busy/press_ledger.h"

#include <gtest/gtest.h>

using namespace vantle::busy;
using namespace std::chrono_literals;
using vantle::diag::LogLevel;

namespace {

const SteadyClock::time_point t0{};
const WindowState kShown{true, false, true};

// Forwards press #1 at t0, sweeps every 500 ms up to `answered_at`, answers it then, and collects
// every line the way the listener and `busy_bar_handled` would log them.
std::vector<LogLine> run_press(std::chrono::milliseconds answered_at) {
  PressLedger ledger;
  ledger.add("key 2 down", t0, 1);
  std::vector<LogLine> lines;
  // A sweep due at the moment of the answer still runs before it: with 4000 ms, eight sweeps
  // precede the answer, and only the one at 3000 ms adds a line.
  for (auto t = 500ms; t <= answered_at; t += 500ms) {
    for (auto& l : unanswered_lines(ledger.sweep(t0 + t), describe_main_window(kShown))) lines.push_back(l);
  }
  lines.push_back(ledger.answer(1, "handled", t0 + answered_at));
  return lines;
}

}  // namespace

TEST(PressLedgerLines, AnAnswerWithinThreeSecondsLogsOneDebugLine) {
  EXPECT_EQ(run_press(800ms),
            (std::vector<LogLine>{{LogLevel::Debug, "press #1 (key 2 down) reached the window after 800 ms: handled"}}));
}

TEST(PressLedgerLines, ALateAnswerIsWarnedOnceThenLoggedAtWarn) {
  EXPECT_EQ(run_press(4000ms),
            (std::vector<LogLine>{
                {LogLevel::Warn,
                 "press #1 (key 2 down) not answered by the window after 3000 ms; main window visible true, "
                 "minimised false, focused true"},
                {LogLevel::Warn, "press #1 (key 2 down) reached the window after 4000 ms: handled"}}));
}

TEST(PressLedgerLines, AnAnswerAfterTheLifetimeIsLoggedAsLongAfter) {
  const auto lines = run_press(70s);
  ASSERT_EQ(lines.size(), 2u);  // one warning at 3 s, then the entry is dropped at 60 s
  // With the entry gone, the line can give neither the press's description nor its delay.
  EXPECT_EQ(lines.back(), (LogLine{LogLevel::Warn, "press #1 reached the window long after it was sent: handled"}));
}

TEST(PressLedgerLines, TheWarningCarriesTheMillisecondsOfTheFirstSweepPastTheLimit) {
  PressLedger ledger;
  ledger.add("dial +1", t0, 4);
  // One millisecond under the limit nothing is noted; the later sweep then reports the real age,
  // not the limit.
  EXPECT_TRUE(ledger.sweep(t0 + 2999ms).empty());
  const auto noted = ledger.sweep(t0 + 3250ms);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(unanswered_lines(noted, describe_main_window(std::nullopt)).at(0).text,
            "press #4 (dial +1) not answered by the window after 3250 ms; no main window");
}

TEST(PressLedgerLines, AnswersFindTheirOwnPressAndLeaveTheOthersInOrder) {
  PressLedger ledger;
  ledger.add("key 1 down", t0, 1);
  ledger.add("key 1 up", t0 + 10ms, 2);
  ledger.add("dial -1", t0 + 20ms, 3);
  EXPECT_EQ(ledger.answer(2, "toggled", t0 + 110ms).text, "press #2 (key 1 up) reached the window after 100 ms: toggled");
  EXPECT_EQ(ledger.size(), 2u);
  // Press 3 was sent at 20 ms, so it is exactly 3000 ms old here: the limit itself counts as late.
  const auto noted = ledger.sweep(t0 + 3020ms);
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_EQ(noted[0].seq, 1u);
  EXPECT_EQ(noted[1].seq, 3u);
  // A number that was never added gets the same line as one dropped by age.
  EXPECT_EQ(ledger.answer(99, "handled", t0).text, "press #99 reached the window long after it was sent: handled");
}

TEST(MainWindowDescription, NamesEachState) {
  EXPECT_EQ(describe_main_window(WindowState{false, true, false}),
            "main window visible false, minimised true, focused false");
  EXPECT_EQ(describe_main_window(std::nullopt), "no main window");
}
