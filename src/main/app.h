#pragma once
// Start-up of vantle-desktop: `main`'s steps, the setup step `setup_app`, the run-event handler
// `run_event_handler`, and the managed state placed at start.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/app.h"

namespace vantle::framework::tray {
class Tray;
}

namespace vantle::app {

// One value behind a lock of its own, held only for one read or write.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(Guarded&& other) noexcept : value_(other.get()) {}
  Guarded& operator=(Guarded&&) = delete;
  Guarded(const Guarded&) = delete;
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Reads the value and leaves an empty one behind.
  T take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, T{});
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

using Instant = std::chrono::steady_clock::time_point;

// The application that was in front before a panel opened: its process id and the window of it
// that had the focus (another window of the process is brought back when that one is gone).
struct PreviousApp {
  long pid = 0;
  unsigned long window = 0;
};

// Managed state of the quick entry panel; every field empty at start, each behind its own lock.
struct QuickPanel {
  Guarded<std::optional<Instant>> shown_at;
  Guarded<std::optional<PreviousApp>> previous_app;
};

// Managed state of the mini timer window; every field empty at start, each behind its own lock.
struct MiniTimer {
  Guarded<std::optional<Instant>> shown_at;
  Guarded<std::optional<Instant>> hidden_at;
  Guarded<std::optional<PreviousApp>> previous_app;
};

// Managed state of the menu-bar item: the item itself and the ids of its two changing entries.
// Main thread only.
struct TrayState {
  std::shared_ptr<framework::tray::Tray> tray;  // null while no menu-bar item could be built
  std::string toggle_id = "toggle";
  std::string stop_id = "stop";
};

// Process start: reopens missing standard streams on /dev/null, ignores SIGPIPE, names this thread.
void prepare_process();

// The name this thread was given by prepare_process ("main"), or "" on other threads.
std::string_view current_thread_name();

// Runs the whole app and ends the process with the app's exit code when the loop ends. Returns (0)
// only when another copy was already running and was asked to show its main window. Fatal start-up
// failures print their message and end the process.
int run_app(int argc, char** argv);

// Once per launch, when the loop runs and the windows exist: plug-ins, log path, menu-bar item.
std::optional<std::string> setup_app(framework::App& app);

// Reopen shows the main window; Exit releases every global shortcut.
void run_event_handler(framework::App& app, const framework::RunEvent& event);

// Shows, un-minimises and focuses the main window.
void reveal_main_window(framework::App& app);

// The app while it runs (main thread only), for command bodies that act on windows; null before
// the app is built and after it ended.
framework::App* running_app();

// The app's log folder: $XDG_STATE_HOME (when absolute) or ~/.local/state, joined with the bundle
// identifier; nullopt when neither can be determined.
std::optional<std::filesystem::path> log_folder(const char* xdg_state_home, const char* home,
                                                std::string_view identifier);

}  // namespace vantle::app
