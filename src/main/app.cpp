#include "main/app.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "diag/log.h"
#include "main/app_log.h"
#include "framework/async_runtime.h"
#include "framework/core_plugins.h"
#include "framework/invoke_key.h"
#include "framework/main_thread.h"
#include "framework/own_env.h"
#include "framework/private_folder.h"
#include "framework/tray/tray.h"
#include "main/config.h"
#include "main/page_settings.h"
#include "main/apple_commands.h"
#include "main/busy_commands.h"
#include "main/credentials.h"
#include "main/dispatcher.h"
#include "main/idle.h"
#include "main/main_window.h"
#include "main/team_window.h"
#include "main/panels.h"
#include "main/timer_sync.h"
#include "main/app_activity.h"
#include "main/shell_commands.h"
#include "apple/helper_run.h"
#include <boost/asio/post.hpp>

#include "framework/plugins/updater.h"
#include "framework/start_after_exit.h"
#include "framework/start_times.h"
#include "main/build_settings.h"
#include "main/flite_standins.h"

namespace vantle::app {
namespace {

thread_local std::string_view t_thread_name;
framework::App* g_app = nullptr;
framework::AsyncRuntime* g_runtime = nullptr;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  diag::app_log().write(diag::LogLevel::Warn, message);
  std::_Exit(1);
}

constexpr std::size_t kConfigStackBytes = 8u * 1024u * 1024u;

// Builds the configuration on a thread of its own with an 8 MiB stack and waits for it.
framework::AppConfig build_config_on_big_stack() {
  struct Job {
    framework::AppConfig config;
    std::string error;
  } job;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) fatal("unable to create thread with 8MiB stack");
  pthread_attr_setstacksize(&attr, kConfigStackBytes);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      +[](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        pthread_setname_np(pthread_self(), "config");
        try {
          j->config = build_config();
        } catch (const std::exception& e) {
          j->error = e.what();
        } catch (...) {
          j->error = "unknown failure";
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.error.empty()) fatal("error while building the configuration: " + job.error);
  return std::move(job.config);
}

// Closing any window already hides it (framework); a panel that loses focus is settled.
void window_event_handler(framework::App& app, framework::Window& window, const framework::WindowEvent& event) {
  forward_window_event(app, window, event);
  panel_window_event(app, window, event);
}

// Each owning module binds its command bodies here.
void register_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, framework::Emitter emit, bool automation) {
  (void)emit;
  register_credential_commands(dispatcher, runtime);
  register_idle_commands(dispatcher, automation);
  register_shell_commands(dispatcher, [] {
    if (framework::App* app = running_app()) app->exit(0);
  });
  register_busy_commands(dispatcher, runtime, emit);
  register_apple_commands(dispatcher, runtime);
  register_main_window_commands(dispatcher);
  register_timer_sync_commands(dispatcher);
  register_panel_commands(dispatcher);
  register_team_window_commands(dispatcher);
}

// A chosen entry of the menu-bar menu.
void tray_menu_handler(framework::App& app, const std::string& id) {
  if (id == "show") {
    reveal_main_window(app);
  } else if (id == "toggle") {
    app.emit("tray-action", "toggle");
  } else if (id == "stop") {
    reveal_main_window(app);
    app.emit("tray-action", "stop");
  } else if (id == "quit") {
    app.exit(0);
  }
}

// The menu, in display order.
std::vector<framework::tray::MenuItem> menu_bar_menu() {
  using framework::tray::MenuItem;
  return {
      MenuItem::item("show", "Show Vantle"),
      MenuItem::make_separator(),
      MenuItem::item("toggle", "Pause", /*enabled=*/false),
      MenuItem::item("stop", "Stop", /*enabled=*/false),
      MenuItem::make_separator(),
      MenuItem::item("quit", "Quit Vantle", /*enabled=*/true, "CmdOrCtrl+Q"),
  };
}

// Steps 5 to 7 of setup: the menu-bar item with its menu, and its managed state.
std::optional<std::string> build_menu_bar_item(framework::App& app) {
  const auto png = framework::tray::builtin_icon_png();
  framework::tray::TrayOptions options;
  options.id = "vantle";
  options.icon_png.assign(png.begin(), png.end());
  options.icon_is_template = true;
  options.tooltip = "Vantle";
  options.items = menu_bar_menu();
  options.on_activate = [&app](int x, int y) { tray_icon_handler(app, x, y); };
  options.on_menu = [&app](const std::string& id) { tray_menu_handler(app, id); };
  auto created = framework::tray::Tray::create(std::move(options));
  if (!created.tray) return "the menu-bar item could not be created: " + created.error;
  TrayState state;
  state.tray = std::shared_ptr<framework::tray::Tray>(std::move(created.tray));
  app.state().place(std::move(state));
  return std::nullopt;
}

}  // namespace

void prepare_process() {
  // A program started with a standard stream closed must not write its output into whatever file
  // takes that descriptor next.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The name lives in the program: on Linux the first thread's kernel name is the process's name, which
  // tools (ps, pgrep, the test harness) look for, so it keeps "vantle-desktop" there.
  t_thread_name = "main";
}

std::string_view current_thread_name() { return t_thread_name; }

framework::App* running_app() { return g_app; }

std::optional<std::filesystem::path> log_folder(const char* xdg_state_home, const char* home,
                                                std::string_view identifier) {
  std::filesystem::path base;
  if (xdg_state_home && *xdg_state_home && std::filesystem::path(xdg_state_home).is_absolute())
    base = xdg_state_home;
  else if (home && *home && std::filesystem::path(home).is_absolute())
    base = std::filesystem::path(home) / ".local" / "state";
  else
    return std::nullopt;
  return base / identifier;
}

void reveal_main_window(framework::App& app) {
  if (framework::Window* main = app.window("main")) {
    gtk_window_deiconify(main->gtk());
    present_window(*main);
  }
}

std::optional<std::string> setup_app(framework::App& app) {
  // 1. The updater: the feed and key this build was configured with, the app folder recorded at start.
  framework::UpdaterSettings updates;
  if (!update_hub_url().empty()) updates.endpoint = std::string(update_hub_url()) + std::string(kUpdateFeedPath);
  updates.public_key = std::string(update_public_key());
  if (const std::filesystem::path program(framework::program_path());
      program.is_absolute() && program.filename() == kMainProgram)
    updates.app_folder = program.parent_path();
  updates.programs = {std::string(kMainProgram), std::string(kHelperProgram)};
  if (g_runtime) {
    updates.run_blocking = [runtime = g_runtime](std::function<void()> job) {
      boost::asio::post(runtime->blocking(), std::move(job));
    };
  }
  if (auto error = app.add_plugin(framework::updater_plugin(std::move(updates)))) return error;
  framework::start_mark("updater");
  // 2. Global shortcuts.
  if (auto error = app.add_plugin(framework::global_shortcut_plugin())) return error;
  framework::start_mark("global shortcuts");
  // 3. The diagnostics log: a folder that cannot be made leaves the log silent and start-up going.
  if (auto folder = log_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), kIdentifier)) {
    framework::make_private_folder(folder->string());
    diag::set_log_path(*folder / diag::kLogFileName);
  }
  // 4. The main window's page keeps running while covered: every window's web view is made with
  //    background throttling off (framework), so there is nothing more to switch here.
  // The activity locks are closed while the system sleeps.
  watch_app_sleep();
  framework::start_mark("sleep watch");
  // 5.-7. The menu-bar item, its menu and TrayState.
  if (auto tray_error = build_menu_bar_item(app)) return tray_error;
  framework::start_mark("menu-bar item");
  // The menu's key equivalents act in every window of the app as well, as a menu bar's do: Ctrl+Q,
  // shown beside "Quit Vantle", quits from the main window (and where no host shows the menu at all).
  for (const auto& item : menu_bar_menu()) {
    if (item.accelerator.empty()) continue;
    if (auto error = app.add_window_shortcut(item.accelerator, [&app, id = item.id] { tray_menu_handler(app, id); }))
      return error;
  }
  return std::nullopt;
}

void run_event_handler(framework::App& app, const framework::RunEvent& event) {
  switch (event.kind) {
    case framework::RunEventKind::Reopen:
      reveal_main_window(app);
      break;
    case framework::RunEventKind::Exit:
      framework::unregister_all_shortcuts(app);
      break;
    case framework::RunEventKind::Ready:
      withdraw_flite_standins();
      break;
  }
}

// How the page's engine keeps its memory, read by WebKit's processes as they start (the web process every
// window shares, the network process, this one), so set before anything of WebKit's runs. WebKit keeps
// its own allocator (its isolated heaps are worth their few MB in a page that shows teammates'
// content). JavaScript runs on the interpreter and the baseline compiler only. The heavy screens (a
// board of 2,000 cards, the queue window of 500) need compiled script: interpreted, the board's list
// view missed its aim and the queue's own work took nearly twice as long, and the baseline tier does
// that work nearly as fast as every tier for ≈ 5 MB and no more timer CPU, while the optimizing
// compilers' compiles took about a sixth of a shown timer's CPU for minutes after a screen showed and on
// a busy machine made frames later (figures in bench/README.md). One thread marks the page's small heap
// rather than one a core (six threads fewer, ≈ 0.5 MB less). A value the user set stays.
namespace {
void choose_engine_memory() {
  framework::set_own_env("JSC_useDFGJIT", "false", false);
  framework::set_own_env("JSC_numberOfGCMarkers", "1", false);
}
}  // namespace

int run_app(int argc, char** argv) {
  framework::start_mark("main");
  // What the app and its web processes write (its log, local storage, WebKit's data) only its user
  // reads; programs it starts for the user keep the user's own mask.
  framework::set_own_umask(077);
  // Whether the machine gives WebKit's web process its sandbox: bwrap runs while the rest starts up.
  auto sandbox = std::make_shared<framework::SandboxProbe>(framework::SandboxProbe::start());
  choose_engine_memory();
  // The app's own log first, so that it holds whatever start-up says, a failure included.
  start_app_log(log_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), kIdentifier), built_version());
  framework::Options options;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    options.argv.emplace_back(arg);
    if (arg == "--automation") options.automation = true;
    if (arg == "--report-load") options.report_loads = true;
  }
  const bool automation = options.automation;
  // Where this copy runs from, before an update could swap the app folder under it.
  if (const std::string program = framework::program_path(); !program.empty()) {
    apple::set_install_folder(std::filesystem::path(program).parent_path());
    // WebKit's web and network processes, started as the windows are made, map the speech stand-ins
    // instead of flite's libraries (≈ 3 MB less each); taken back once the windows are up.
    offer_flite_standins(std::filesystem::path(program).parent_path());
  }
  options.page_settings = page_settings(std::getenv("VANTLE_HUB_URL"));
  options.web_sandbox = std::move(sandbox);

  // 1. The invoke key.
  auto key = framework::make_invoke_key();
  if (!key) fatal("unable to make the invoke key: the system's random source failed");
  framework::Builder builder(std::move(*key));

  // 2. Plug-ins: notifications, URL opener, process.
  builder.plugin(framework::notification_plugin())
      .plugin(framework::opener_plugin())
      .plugin(framework::process_plugin())
      .options(std::move(options));

  // 3. Managed state of the panels, every field empty.
  builder.manage(QuickPanel{}).manage(MiniTimer{});

  // 4. The dispatcher, the setup step and the window-event handler. Host events sent before the app
  //    exists go nowhere; the emitter reaches the app once it is built.
  framework::AsyncRuntime runtime;
  g_runtime = &runtime;
  struct EmitterSlot {
    std::mutex mutex;
    framework::Emitter target;
  };
  auto slot = std::make_shared<EmitterSlot>();
  framework::Emitter emit = [slot](const std::string& event, const nlohmann::json& payload) {
    framework::Emitter target;
    {
      std::lock_guard lock(slot->mutex);
      target = slot->target;
    }
    if (target) target(event, payload);
  };
  // Each window may call only the commands the permission table grants it.
  Dispatcher dispatcher(runtime, &permission_table());
  register_commands(dispatcher, runtime, emit, automation);
  builder.invoke_handler(dispatcher.invoke_handler()).setup(setup_app).on_window_event(window_event_handler);

  // 5. The configuration, on its own thread with an 8 MiB stack.
  framework::AppConfig config = build_config_on_big_stack();
  framework::start_mark("configuration");

  // 6. The app: the event loop on this thread, the core plug-ins, every plug-in initialised.
  framework::BuildResult built = builder.build(std::move(config), &argc, &argv);
  if (built.handed_over) {  // another copy runs; it was asked to show its main window
    diag::app_log().write(diag::LogLevel::Info, "Vantle runs already: its main window was shown instead");
    return 0;
  }
  if (!built.app) fatal("error while building Vantle: " + built.error);
  {
    std::lock_guard lock(slot->mutex);
    slot->target = built.app->emitter();
  }
  g_app = built.app.get();

  // 7. Run until the app ends. The process ends with the loop: a helper run still holding a blocking
  //    thread must not keep a quitting app alive, and its answer has nobody left to go to.
  const int code = built.app->run(run_event_handler);
  g_app = nullptr;
  diag::app_log().write(diag::LogLevel::Info, "Vantle quit (exit code " + std::to_string(code) + ")");
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace vantle::app
