#pragma once
// The order in which the windows' pages load at start.
//
// Every page of the app shares one web process, whose one main thread parses, runs and draws them in
// turn. A hidden page (the quick panel, the mini timer) loading beside the first shown one takes that
// thread away just as the shown page renders, and delays its first paint by the hidden pages' whole
// script. So hidden pages wait until the first shown page has painted something, as the page itself
// reports it, or until that is plainly not coming: its load ended long enough ago, or start-up as a
// whole has waited long enough (a load that hangs).
//
// Pure: the app feeds in what happened and does what it answers.

#include <chrono>

namespace vantle::framework {

class StartOrder {
 public:
  /** How long after the shown page's load ends its hidden neighbours wait for it to paint. */
  static constexpr std::chrono::milliseconds kPaintWait{10000};
  /** How long after start hidden pages wait at most, whatever the shown page does. */
  static constexpr std::chrono::milliseconds kReadyWait{20000};

  enum class Moment {
    ShownPageLoaded,   // the first shown page's load ended (done or failed)
    ShownPagePainted,  // the first shown page reported its first contentful paint
    PaintWaitOver,     // kPaintWait after ShownPageLoaded
    ReadyWaitOver,     // kReadyWait after start
  };

  struct Answer {
    bool release = false;           // load the waiting pages now
    bool start_paint_wait = false;  // start the kPaintWait timer now
  };

  /** Whether a page made now loads at once; false means it waits for the release. */
  bool load_now(bool shown);

  /** What to do at a moment of start-up; a moment that no longer matters answers nothing. */
  Answer on(Moment moment);

  /** Pages wait no more: the release has happened. */
  bool released() const { return released_; }

 private:
  bool shown_loading_ = false;  // a shown page is loading and hidden pages wait for it
  bool paint_wait_started_ = false;
  bool released_ = false;
};

}  // namespace vantle::framework
