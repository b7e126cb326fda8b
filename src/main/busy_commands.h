#pragma once
// The BUSY Bar link's host commands: `busy_bar_request`, `busy_bar_claim`, `busy_bar_release`,
// `busy_bar_keep`, `busy_bar_listen`, `busy_bar_handled` and `busy_bar_address`, bound into the
// dispatcher.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "busy/keeper.h"
#include "busy/listener.h"
#include "busy/ownership.h"
#include "framework/async_runtime.h"
#include "framework/ipc.h"
#include "main/dispatcher.h"

namespace vantle::app {

// The link's process-wide parts: the ownership file, the display keeper and the status listener.
class BusyLink {
 public:
  BusyLink(busy::Ownership ownership, busy::ListenerHooks hooks,
           busy::ListenerTimings timings = {}, std::chrono::milliseconds keep_period = busy::kKeepPeriod);
  BusyLink(const BusyLink&) = delete;
  BusyLink& operator=(const BusyLink&) = delete;

  busy::Ownership& ownership() { return ownership_; }
  busy::Keeper& keeper() { return keeper_; }
  busy::StatusListener& listener() { return listener_; }

  // The bar's address as the settings name it (`busy_bar_address`); nothing until the page says.
  void set_address(std::optional<std::string> address);
  // Why a request to `url` may not go (the bar's address and the cloud API are the only places it
  // may), or nothing.
  std::optional<std::string> refusal(std::string_view url) const;

 private:
  mutable std::mutex address_lock_;
  std::optional<std::string> address_;
  busy::Ownership ownership_;
  busy::Keeper keeper_;
  busy::StatusListener listener_;
};

// Binds the seven bodies to `link`.
void bind_busy_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, BusyLink& link);

// Start-up's entry: builds the app's one link (ownership file under $HOME, the diagnostics log, the
// main window's state from the running app, events through `emit`) and binds the bodies. The link
// lives until the process ends.
void register_busy_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, framework::Emitter emit);

// The switch for the "listening" activity (keeps the app from being put to sleep while the listener
// runs); whoever owns that activity installs it. Until then switching does nothing.
void set_busy_listening_switch(std::function<void(bool)> on_switch);

}  // namespace vantle::app
