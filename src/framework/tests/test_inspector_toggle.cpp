// The inspector toggle against a stand-in for WebKit that behaves as WebKitGTK does: a show makes the
// inspector's page at once and attaches it later; a close before then is lost, the page still opens.
#include <gtest/gtest.h>

#include <string>

#include "framework/inspector_toggle.h"

namespace vantle::framework {
namespace {

struct StandInWebKit {
  InspectorToggle& toggle;
  bool page = false;
  bool opening = false;
  bool shown = false;
  int shows = 0;

  void show() {
    ++shows;
    page = true;
    if (!shown) opening = true;
  }
  void close() {
    page = false;
    shown = false;
    toggle.closed();  // WebKit says so at once
  }
  // The inspector's page has loaded: WebKit attaches it, unless the app refuses and closes it.
  void finish_opening() {
    if (!opening) return;
    opening = false;
    page = true;
    if (toggle.opened()) shown = true;
    else close();
  }
  void press() {
    switch (toggle.toggle(page)) {
      case InspectorToggle::Act::kShow: show(); break;
      case InspectorToggle::Act::kClose: close(); break;
      case InspectorToggle::Act::kNone: break;
    }
  }
};

struct Case {
  const char* steps;  // p: a press · f: the page loads · u: the inspector's own close button ·
                      // i: "Inspect Element" · l: WebKit drops the page before it opened
  bool shown;         // once every opening has finished
  int shows;          // the shows asked of WebKit, by the toggle or the context menu
};

class InspectorToggleSteps : public ::testing::TestWithParam<Case> {};

TEST_P(InspectorToggleSteps, EndsAsThePressesAsk) {
  InspectorToggle toggle;
  StandInWebKit webkit{toggle};
  for (const char step : std::string(GetParam().steps)) {
    switch (step) {
      case 'p': webkit.press(); break;
      case 'f': webkit.finish_opening(); break;
      case 'u': webkit.close(); break;
      case 'i': webkit.show(); break;
      case 'l':
        webkit.opening = false;
        webkit.close();
        break;
    }
  }
  webkit.finish_opening();
  EXPECT_EQ(webkit.shown, GetParam().shown) << GetParam().steps;
  EXPECT_EQ(webkit.shows, GetParam().shows) << GetParam().steps;
  // Whatever came before, the next press turns it the other way.
  webkit.press();
  webkit.finish_opening();
  EXPECT_EQ(webkit.shown, !GetParam().shown) << GetParam().steps << " then a press";
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectorToggleSteps,
                         ::testing::Values(Case{"p", true, 1}, Case{"pfp", false, 1},
                                           // Presses faster than the inspector's page loads.
                                           Case{"pp", false, 1}, Case{"ppp", true, 1}, Case{"pppp", false, 1},
                                           Case{"ppfp", true, 2}, Case{"pfpp", true, 2}, Case{"pfpppp", true, 2},
                                           // Opened or closed other than by the toggle.
                                           Case{"pfu", false, 1}, Case{"pfup", true, 2}, Case{"if", true, 1},
                                           Case{"ifp", false, 1}, Case{"pfpif", true, 2},
                                           // WebKit gave up on a page before it opened.
                                           Case{"pl", false, 1}, Case{"plp", true, 2}, Case{"pplp", true, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.steps); });

}  // namespace
}  // namespace vantle::framework
