/*
 * Checks a list of timed menu-bar states, shows the current one at once and plays the rest from a
 * single one-shot GLib timer. A set_tray_state command is parsed first, then applied on the main
 * thread, where its later states replace the one shared plan. From there arm_tray_plan and
 * show_due_tray_step call each other in turn: one sets the timer for the next step, the other
 * shows what has come due and arms again until the steps run out. The remaining commands only
 * switch named app activities on or off.
 */
#include "main/timer_sync.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glib.h>

#include "framework/main_thread.h"
#include "framework/tray/tray.h"
#include "main/app_activity.h"
#include "main/busy_commands.h"

namespace vantle::app {

std::string missing_entry_text(std::string_view id) {
  return "the menu-bar menu has no entry \"" + std::string(id) + "\"";
}

// The first bad entry ends the read with a reason naming its index, so a caller gets the whole
// list or none of it.
std::variant<std::vector<TrayStep>, std::string> read_tray_steps(const nlohmann::json& next) {
  std::vector<TrayStep> steps;
  if (next.is_null()) return steps;
  if (!next.is_array()) return std::string("expected a list of later states");
  if (next.size() > kMaxTraySteps) return "more than " + std::to_string(kMaxTraySteps) + " later states";
  std::int64_t last = 0;
  for (std::size_t i = 0; i < next.size(); ++i) {
    const auto& entry = next[i];
    const std::string at = "later state " + std::to_string(i) + ": ";
    if (!entry.is_object()) return at + "expected an object";
    const auto after = entry.find("after");
    if (after == entry.end() || !after->is_number()) return at + "`after` must be a number";
    const double ms = after->get<double>();
    // The range is checked on the double, before the casts below, since converting an out-of-range
    // or non-finite double to an integer is undefined. 1500.0 passes, 1500.5 is refused.
    if (!std::isfinite(ms) || ms != std::floor(ms) || ms < 0 || ms > static_cast<double>(kMaxTrayAheadMs))
      return at + "`after` must be a whole number of ms from 0 to " + std::to_string(kMaxTrayAheadMs);
    // Equal times are allowed. The order matters because tray_steps_due runs a binary search over
    // after_ms.
    if (static_cast<std::int64_t>(ms) < last) return at + "`after` comes before the state before it";
    last = static_cast<std::int64_t>(ms);
    for (const char* key : {"title", "toggleLabel"}) {
      const auto it = entry.find(key);
      if (it == entry.end() || !it->is_string()) return at + "`" + key + "` must be a string";
    }
    for (const char* key : {"toggleEnabled", "stopEnabled"}) {
      const auto it = entry.find(key);
      if (it == entry.end() || !it->is_boolean()) return at + "`" + key + "` must be true or false";
    }
    steps.push_back({last,
                     {entry["title"].get<std::string>(), entry["toggleLabel"].get<std::string>(),
                      entry["toggleEnabled"].get<bool>(), entry["stopEnabled"].get<bool>()}});
  }
  return steps;
}

std::size_t tray_steps_due(const std::vector<TrayStep>& steps, std::int64_t elapsed_ms) {
  // upper_bound finds the first step later than elapsed_ms, so a step due exactly now counts: with
  // steps at 1000, 2000 and 3000, an elapsed 2000 gives 2.
  return static_cast<std::size_t>(std::upper_bound(steps.begin(), steps.end(), elapsed_ms,
                                                   [](std::int64_t t, const TrayStep& s) { return t < s.after_ms; }) -
                                  steps.begin());
}

std::optional<std::string> apply_tray_state(const TrayState& state, const TrayPayload& payload) {
  if (!state.tray) return std::string("the menu-bar item is not there");
  std::optional<std::string> failure;
  // The item lives on the main thread; a call from anywhere else waits for it there.
  framework::run_on_main_and_wait([&] {
    auto& tray = *state.tray;
    tray.set_title(payload.title);
    if (!tray.set_item_text(state.toggle_id, payload.toggle_label)) {
      failure = missing_entry_text(state.toggle_id);
      return;
    }
    if (!tray.set_item_enabled(state.toggle_id, payload.toggle_enabled)) {
      failure = missing_entry_text(state.toggle_id);
      return;
    }
    if (!tray.set_item_enabled(state.stop_id, payload.stop_enabled)) failure = missing_entry_text(state.stop_id);
  });
  return failure;
}

namespace {

// The later states of the last set_tray_state still to be shown, each at its time. Main thread only.
// It holds the item weakly: the item goes with the app, whatever is left here.
struct TrayPlan {
  std::weak_ptr<framework::tray::Tray> tray;
  std::string toggle_id;
  std::string stop_id;
  std::vector<TrayStep> steps;
  // How many steps from the front are shown or passed over; steps[shown] is the next to wait for.
  std::size_t shown = 0;
  gint64 origin_us = 0;  // the message's arrival, on the real-time clock: a sleep of the machine
                         // passes for the plan as it does for the page that made it
  guint timer = 0;
};

TrayPlan& tray_plan() {
  static TrayPlan plan;
  return plan;
}

// Microseconds to whole milliseconds, rounded toward zero: 1999999 us gives 1999 ms.
std::int64_t plan_elapsed_ms(const TrayPlan& plan) { return (g_get_real_time() - plan.origin_us) / 1000; }

void arm_tray_plan();

gboolean show_due_tray_step(gpointer) {
  TrayPlan& plan = tray_plan();
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise
  // start_tray_plan could try to remove a source that is gone.
  plan.timer = 0;
  const std::size_t due = tray_steps_due(plan.steps, plan_elapsed_ms(plan));
  // After a late wake-up only the newest due state is written: with shown at 1 and due at 4,
  // steps[3] is shown and steps[1] and steps[2] are skipped. If the timer ran ahead of the clock,
  // nothing is due and the plan is just armed again.
  if (due > plan.shown) {
    plan.shown = due;
    auto tray = plan.tray.lock();
    if (!tray) {
      plan.steps.clear();
      return G_SOURCE_REMOVE;
    }
    // A step that fails leaves the rest to come: the page hears of no failure here, and its next
    // message starts over.
    (void)apply_tray_state(TrayState{tray, plan.toggle_id, plan.stop_id}, plan.steps[due - 1].payload);
  }
  arm_tray_plan();
  return G_SOURCE_REMOVE;
}

void arm_tray_plan() {
  TrayPlan& plan = tray_plan();
  if (plan.shown >= plan.steps.size()) {
    plan.steps.clear();
    plan.shown = 0;
    return;
  }
  // An overdue step waits 0 ms. Without the clamp, a step at 3000 with 3200 elapsed would give
  // -200, which the cast to guint turns into a wait of weeks.
  const std::int64_t wait = std::max<std::int64_t>(0, plan.steps[plan.shown].after_ms - plan_elapsed_ms(plan));
  plan.timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(wait), show_due_tray_step, nullptr, nullptr);
}

}  // namespace

void start_tray_plan(const TrayState& state, std::vector<TrayStep> steps) {
  TrayPlan& plan = tray_plan();
  // The pending timer goes before the plan is overwritten, as its id would be lost and the old
  // callback would fire into the new plan.
  if (plan.timer) g_source_remove(plan.timer);
  plan = TrayPlan{state.tray, state.toggle_id, state.stop_id, std::move(steps), 0, g_get_real_time(), 0};
  arm_tray_plan();
}

void register_timer_sync_commands(Dispatcher& dispatcher) {
  dispatcher.bind_sync("set_tray_state", [](const Args& args, const Caller&) {
    TrayPayload payload{args.str("title"), args.str("toggleLabel"), args.boolean("toggleEnabled"),
                        args.boolean("stopEnabled")};
    // Parsed before the item is touched, so a refused list changes neither the menu bar nor the
    // running plan.
    auto read = read_tray_steps(args.json("next"));
    if (auto* why = std::get_if<std::string>(&read))
      return framework::Reply::failure(invalid_arg_text("set_tray_state", "next", *why));
    framework::App* app = running_app();
    const TrayState* state = app ? app->state().try_get<TrayState>() : nullptr;
    if (!state) return framework::Reply::failure("the menu-bar item is not there");
    std::optional<std::string> failure;
    // Writing the state and replacing the plan share one main-thread call, and the wait keeps the
    // locals captured by reference alive until it ends.
    framework::run_on_main_and_wait([&] {
      failure = apply_tray_state(*state, payload);
      // After a failure the page sends again; nothing of this message is shown later.
      start_tray_plan(*state, failure ? std::vector<TrayStep>{} : std::move(std::get<std::vector<TrayStep>>(read)));
    });
    if (failure) return framework::Reply::failure(*failure);
    return framework::Reply::success(nullptr);
  });
  dispatcher.bind_sync("set_timing", [](const Args& args, const Caller&) {
    set_app_activity("timing", args.boolean("active"));
    return framework::Reply::success(nullptr);
  });
  set_busy_listening_switch([](bool on) { set_app_activity("listening", on); });
}

}  // namespace vantle::app
