/*
 * Tracks one inspector through four states: toggle() moves between them by presses, while opened()
 * and closed() bring in what WebKit reports.
 */
#include "framework/inspector_toggle.h"

namespace vantle::framework {

InspectorToggle::Act InspectorToggle::toggle(bool page_exists) {
  // An inspector that lost its page before it opened will not open: it is hidden.
  if ((state_ == State::kOpening || state_ == State::kOpeningThenClose) && !page_exists) state_ = State::kHidden;
  switch (state_) {
    case State::kHidden:
      state_ = State::kOpening;
      return Act::kShow;
    case State::kOpening:
      state_ = State::kOpeningThenClose;
      return Act::kNone;
    case State::kOpeningThenClose:
      // A third press cancels the held close, so opened() will answer true again.
      state_ = State::kOpening;
      return Act::kNone;
    case State::kShown:
      state_ = State::kHidden;
      return Act::kClose;
  }
  return Act::kNone;
}

bool InspectorToggle::opened() {
  if (state_ == State::kOpeningThenClose) {
    state_ = State::kHidden;
    return false;
  }
  // Also reached from kHidden, when the inspector was opened without a toggle.
  state_ = State::kShown;
  return true;
}

void InspectorToggle::closed() {
  if (state_ == State::kOpening || state_ == State::kOpeningThenClose) return;
  state_ = State::kHidden;
}

}  // namespace vantle::framework
