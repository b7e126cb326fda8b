#pragma once
// Start-up of vantle-desktop: `main`'s steps, the setup step `setup_app`, the run-event handler
// `run_event_handler`, and the managed state placed at start.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"

namespace vantle::framework::tray {
class Tray;
}

namespace vantle::app {

// Managed state of the quick entry panel; every field empty at start. Main thread only.
struct QuickPanel {
  std::optional<std::chrono::steady_clock::time_point> last_shown;
  std::optional<std::string> previous_app;  // the window that had the focus before the panel opened
};

// Managed state of the mini timer window; every field empty at start. Main thread only.
struct MiniTimer {
  std::optional<std::chrono::steady_clock::time_point> last_shown;
  std::optional<std::chrono::steady_clock::time_point> last_hidden;
  std::optional<std::string> previous_app;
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
