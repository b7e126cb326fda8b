#pragma once
// The desktop app: the GTK main loop, the windows of the configuration, the one shared web context,
// the private scheme serving the page, the IPC road and its plug-ins, host events and managed state.
//
//   framework::Builder builder(key);            // the launch's invoke key
//   builder.plugin(framework::notification_plugin()).manage(QuickPanel{})
//          .invoke_handler(handler).setup(setup_app);
//   auto built = builder.build(config);          // creates the event loop (step "build the app")
//   return built.app->run(run_event_handler);    // windows, then setup, then events until exit
//
// Everything here runs on the GTK main thread, except App::emitter()'s function, which any thread
// may call.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app_config.h"
#include "framework/drawing_policy.h"
#include "framework/start_order.h"
#include "framework/gobj.h"
#include "framework/ipc.h"
#include "framework/plugin.h"
#include "framework/state.h"
#include "framework/web_sandbox.h"
#include "framework/window.h"

namespace vantle::framework {

enum class RunEventKind {
  Ready,   // the loop runs, the configured windows exist and setup has finished
  Reopen,  // the app was launched again while it runs
  Exit,    // the loop is ending
};
struct RunEvent {
  RunEventKind kind;
  int exit_code = 0;  // for Exit
};

// The host event every listening window hears when the app is launched again while it runs (the
// Reopen run event); pages register for it through the app plug-in's register_listener "reopen".
inline constexpr std::string_view kReopenEvent = "vantle://reopen";

enum class WindowEventKind { CloseRequested, Focused, Blurred, Moved, Resized };
struct WindowEvent {
  WindowEventKind kind;
};

class App;
using SetupFn = std::function<std::optional<std::string>(App&)>;  // an error text stops the program
using RunEventHandler = std::function<void(App&, const RunEvent&)>;
using WindowEventHandler = std::function<void(App&, Window&, const WindowEvent&)>;

struct Options {
  bool automation = false;   // hand the web views to a WebDriver automation session
  bool report_loads = false; // print "vantle: page loaded <label>" to stderr when a window's page loads
  std::vector<std::string> argv;  // the command line, for a restart
  // Facts every page reads at start as window.__VANTLE__.settings (a JSON object; no secrets).
  nlohmann::json page_settings = nlohmann::json::object();
  // WebKit's sandbox for the web process (web_sandbox.h), asked once as the web context is made, before
  // any web process starts: on unless the probe refuses (its reason goes to the log once); no probe
  // leaves it off. `sandbox_paths`: what the web process must read besides what WebKit mounts itself
  // (the program's folder and the no-GL vendor's file go in without asking).
  std::shared_ptr<SandboxProbe> web_sandbox;
  std::vector<std::string> sandbox_paths;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the loop: creates the configured windows, runs setup, hands run events to `handler`, and
  // answers the exit code once the loop ends. Call once.
  int run(RunEventHandler handler);

  const AppConfig& config() const { return config_; }
  StateRegistry& state() { return *state_; }
  const Options& options() const { return options_; }

  // How the web views draw, decided the first time it is asked (at the first window) and kept.
  const DrawingChoice& drawing_choice();

  // A window by label, or null.
  Window* window(std::string_view label);
  std::vector<Window*> windows();
  // Creates a window of the app (team windows at run time). Answers the existing one when the label
  // is taken.
  Window& create_window(const WindowConfig& config);

  // Adds a plug-in to the running app (setup's updater and global shortcuts); an error text when its
  // init failed.
  std::optional<std::string> add_plugin(std::unique_ptr<Plugin> plugin);
  Plugin* plugin(std::string_view name);

  // Host events: to every window listening to `event`, or to the window labelled `target`.
  void emit(const std::string& event, const nlohmann::json& payload);
  void emit_to(const std::string& target, const std::string& event, const nlohmann::json& payload);
  // emit() for any thread; it stays safe to call after the app is gone (it then does nothing).
  Emitter emitter();

  // A key that acts in every window of the app, those made later included, before the focused page
  // sees it: a menu item's key equivalent ("CmdOrCtrl+Q" in the page's spelling). Main thread; an
  // error text when the shortcut names no key.
  std::optional<std::string> add_window_shortcut(std::string_view shortcut, std::function<void()> act);

  // Whether a window of this configuration is see-through: configured transparent, on a screen whose
  // compositor blends windows with what is below them. Without one, the window is painted opaque.
  bool see_through(const WindowConfig& config) const;

  // Ends the loop with this exit code (after the Exit run event and the plug-ins' exit), once what was
  // already sent to the loaded pages has reached them (at most kExitFlushLimit later).
  void exit(int code);
  static constexpr std::chrono::milliseconds kExitFlushLimit{1000};
  // Starts a new copy of the program with the same command line once this process has ended, and
  // ends this one with code 0 on a later turn of the main loop (a reply sent now goes out first).
  // Main thread; the system's text when the new copy cannot be set going (the app then runs on).
  std::optional<std::string> restart();

 private:
  friend class Builder;
  struct Alive;
  App(AppConfig config, Options options, std::unique_ptr<StateRegistry> state, std::string invoke_key);

  std::optional<std::string> start_loop();
  // Turns WebKit's sandbox on for the web context when the options' probe allows it.
  void choose_web_sandbox();
  void end_loop();
  void on_ready();
  void on_message(Window& window, JSCValue* value);
  void dispatch(Window& window, Request& request);
  Responder responder_for(Window& window, std::uint64_t ok, std::uint64_t err);
  void serve(WebKitURISchemeRequest* request);
  void attach_window_signals(Window& window);
  void notify_window_event(Window& window, WindowEventKind kind);
  WebKitWebView* make_view(const WindowConfig& wc);  // floating, in the shared web process once one exists
  void start_order(StartOrder::Moment moment);
  void on_page_painted(Window& window);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  AppConfig config_;
  Options options_;
  std::unique_ptr<StateRegistry> state_;
  std::string invoke_key_;
  std::string csp_;
  InvokeHandler invoke_handler_;
  SetupFn setup_;
  WindowEventHandler window_event_handler_;
  RunEventHandler run_handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;

  GPtr<GtkApplication> application_;
  GPtr<WebKitWebContext> context_;
  GPtr<GtkAccelGroup> window_keys_;  // the keys of add_window_shortcut, shared by every window
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::shared_ptr<Alive> alive_;
  bool running_ = false;
  std::optional<DrawingChoice> drawing_;
  bool gl_set_by_user_ = false;  // GL settings the user's environment had before ours (see drawing_policy.h)
  bool no_gl_set_up_ = false;    // GDK_GL and the no-GL EGL vendor were set before GTK opened the display
  bool exiting_ = false;
  bool automation_view_given_ = false;
  WebKitWebView* first_view_ = nullptr;  // the web process every page shares; owned by its window
  StartOrder start_order_;
  WebKitWebView* prewarmed_ = nullptr;  // the first shown window's view, made at start; ours until its window takes it
  std::string prewarmed_label_;
  std::vector<std::pair<WebKitWebView*, std::string>> deferred_loads_;  // hidden pages not yet loaded
  int exit_code_ = 0;
};

struct BuildResult {
  std::unique_ptr<App> app;  // null when the build failed or another copy took over
  std::string error;         // why it failed; empty when another copy of the app is running
  bool handed_over = false;  // the app already ran; this launch reopened it and should end with 0
};

class Builder {
 public:
  explicit Builder(std::string invoke_key);
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  Builder& manage(T value) {
    state_->place<T>(std::move(value));
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupFn setup);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& options(Options options);

  // Creates the event loop on this (the main) thread, registers the core plug-ins and initialises
  // every plug-in. `argc`/`argv` go to GTK.
  BuildResult build(AppConfig config, int* argc, char*** argv);

 private:
  std::string invoke_key_;
  std::unique_ptr<StateRegistry> state_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupFn setup_;
  WindowEventHandler window_event_handler_;
  Options options_;
};

// "Command <name> not found".
// Gives a GTK window the page's background colour, shown until its web view draws its first frame.
void paint_window_background(GtkWidget* window, const GdkRGBA& colour);

std::string command_not_found(std::string_view name);

}  // namespace vantle::framework
