#pragma once
// Whether a view's inspector should show, kept from the toggles and from what WebKit reports. Pure.
//
// WebKit makes the inspector's page some seconds after a show. A close asked for before then is lost:
// the page still opens when it comes. So a toggle made while the inspector opens is held, and the
// inspector is closed as it opens; the inspector's page decides nothing, as it exists from the show on.

namespace vantle::framework {

class InspectorToggle {
 public:
  enum class Act { kNone, kShow, kClose };

  // A press of the toggle; `page_exists` tells whether the inspector still has its page (it loses it
  // when WebKit closes it for a reason of its own before it opened). Answers what to ask of WebKit.
  Act toggle(bool page_exists);
  // WebKit attaches the inspector or opens its window (after a toggle, or from "Inspect Element").
  // Answers false when it should not show: the caller refuses it and closes the inspector.
  bool opened();
  // WebKit closed the inspector (its own close button, or a close asked for). A close signalled while
  // a show is under way belongs to an earlier close and changes nothing.
  void closed();

 private:
  enum class State { kHidden, kOpening, kOpeningThenClose, kShown };
  State state_ = State::kHidden;
};

}  // namespace vantle::framework
