/*
 * Flags that are set once and never cleared turn page loads and start-up moments into answers;
 * after the release, later moments answer nothing.
 */
#include "framework/start_order.h"

namespace vantle::framework {

bool StartOrder::load_now(bool shown) {
  if (shown) {
    if (!released_) shown_loading_ = true;
    return true;
  }
  // A hidden page asked for before any shown page loads at once.
  return released_ || !shown_loading_;
}

StartOrder::Answer StartOrder::on(Moment moment) {
  if (released_) return {};
  switch (moment) {
    case Moment::ShownPagePainted:
    case Moment::PaintWaitOver:
    case Moment::ReadyWaitOver:
      released_ = true;
      return {.release = true};
    case Moment::ShownPageLoaded:
      if (!shown_loading_ || paint_wait_started_) return {};
      paint_wait_started_ = true;
      return {.start_paint_wait = true};
  }
  return {};
}

}  // namespace vantle::framework
