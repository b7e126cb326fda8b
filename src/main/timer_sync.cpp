#include "main/timer_sync.h"

#include "framework/main_thread.h"
#include "framework/tray/tray.h"
#include "main/app_activity.h"
#include "main/busy_commands.h"

namespace vantle::app {

std::string missing_entry_text(std::string_view id) {
  return "the menu-bar menu has no entry \"" + std::string(id) + "\"";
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

void register_timer_sync_commands(Dispatcher& dispatcher) {
  dispatcher.bind_sync("set_tray_state", [](const Args& args, const Caller&) {
    TrayPayload payload{args.str("title"), args.str("toggleLabel"), args.boolean("toggleEnabled"),
                        args.boolean("stopEnabled")};
    framework::App* app = running_app();
    const TrayState* state = app ? app->state().try_get<TrayState>() : nullptr;
    if (!state) return framework::Reply::failure("the menu-bar item is not there");
    if (auto failure = apply_tray_state(*state, payload)) return framework::Reply::failure(*failure);
    return framework::Reply::success(nullptr);
  });
  dispatcher.bind_sync("set_timing", [](const Args& args, const Caller&) {
    set_app_activity("timing", args.boolean("active"));
    return framework::Reply::success(nullptr);
  });
  set_busy_listening_switch([](bool on) { set_app_activity("listening", on); });
}

}  // namespace vantle::app
