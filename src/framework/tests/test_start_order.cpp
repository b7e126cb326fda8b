// Which pages load at once at start and when the hidden ones that wait are let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/start_order.h"

namespace vantle::framework {
namespace {

using Moment = StartOrder::Moment;

// One step of start-up: a page made (shown or hidden) or a moment; what the order answers is
// written down as "now"/"waits" for a page, "release"/"paint wait"/"-" for a moment.
struct Step {
  enum { ShownPage, HiddenPage, At } what;
  Moment moment = Moment::ShownPageLoaded;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> answers;
};

std::string answer_of(StartOrder& order, const Step& step) {
  switch (step.what) {
    case Step::ShownPage:
      return order.load_now(true) ? "now" : "waits";
    case Step::HiddenPage:
      return order.load_now(false) ? "now" : "waits";
    case Step::At: {
      const auto a = order.on(step.moment);
      if (a.release && a.start_paint_wait) return "both";
      return a.release ? "release" : a.start_paint_wait ? "paint wait" : "-";
    }
  }
  return "?";
}

class StartOrderTable : public ::testing::TestWithParam<Case> {};

TEST_P(StartOrderTable, AnswersEachStep) {
  const auto& c = GetParam();
  StartOrder order;
  std::vector<std::string> got;
  for (const auto& step : c.steps) got.push_back(answer_of(order, step));
  EXPECT_EQ(got, c.answers);
}

const Step kShown{Step::ShownPage};
const Step kHidden{Step::HiddenPage};
const Step kLoaded{Step::At, Moment::ShownPageLoaded};
const Step kPainted{Step::At, Moment::ShownPagePainted};
const Step kPaintWaitOver{Step::At, Moment::PaintWaitOver};
const Step kReadyWaitOver{Step::At, Moment::ReadyWaitOver};

INSTANTIATE_TEST_SUITE_P(
    Starts, StartOrderTable,
    ::testing::Values(
        // The app's own start: main shown, then the quick panel and the mini timer hidden.
        Case{"hidden_pages_wait_for_the_shown_page_to_paint",
             {kShown, kHidden, kHidden, kLoaded, kPainted},
             {"now", "waits", "waits", "paint wait", "release"}},
        Case{"a_paint_before_the_load_ends_releases_and_the_load_starts_no_wait",
             {kShown, kHidden, kPainted, kLoaded, kPaintWaitOver},
             {"now", "waits", "release", "-", "-"}},
        Case{"a_page_that_never_paints_releases_after_the_paint_wait",
             {kShown, kHidden, kLoaded, kPaintWaitOver, kPainted},
             {"now", "waits", "paint wait", "release", "-"}},
        Case{"a_load_that_hangs_releases_at_the_ready_wait",
             {kShown, kHidden, kHidden, kReadyWaitOver, kLoaded},
             {"now", "waits", "waits", "release", "-"}},
        Case{"the_paint_wait_starts_once_for_a_second_load",
             {kShown, kHidden, kLoaded, kLoaded},
             {"now", "waits", "paint wait", "-"}},
        Case{"pages_made_after_the_release_load_at_once",
             {kShown, kHidden, kPainted, kHidden, kShown},
             {"now", "waits", "release", "now", "now"}},
        Case{"hidden_pages_made_before_any_shown_page_load_at_once",
             {kHidden, kShown, kHidden},
             {"now", "now", "waits"}},
        Case{"without_a_shown_page_nothing_waits_and_a_load_starts_no_wait",
             {kHidden, kHidden, kLoaded},
             {"now", "now", "-"}},
        Case{"the_ready_wait_releases_once",
             {kShown, kHidden, kReadyWaitOver, kReadyWaitOver, kPainted},
             {"now", "waits", "release", "-", "-"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantle::framework
