#include "framework/app.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <utility>

#include <glib-unix.h>
#include <libsoup/soup.h>

#include "framework/core_plugins.h"
#include "framework/main_thread.h"
#include "framework/own_env.h"
#include "framework/page_message.h"
#include "framework/private_folder.h"
#include "framework/runtime_script.h"
#include "framework/shortcut_accel.h"
#include "framework/start_after_exit.h"
#include "framework/start_times.h"

namespace vantle::framework {

// Shared with every emitter handed out, so a late emit from another thread can tell the app is gone.
struct App::Alive {
  App* app;
};

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Background throttling of hidden and covered pages: off, so every window keeps its timers at full rate.
constexpr const char* kThrottlingFeatures[] = {
    "HiddenPageDOMTimerThrottling",
    "DOMTimersThrottling",
    "PageVisibilityBasedProcessSuppression",
};

void switch_off_throttling(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  const gsize count = webkit_feature_list_get_length(features);
  for (gsize i = 0; i < count; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (const char* name : kThrottlingFeatures)
      if (id && std::strcmp(id, name) == 0) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

// By type name: the X11 header's macros (BadRequest, …) would clash with our own names.
bool on_x11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkX11Display") == 0;
}

// A GPU render node this process may open.
bool hardware_gl() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    const std::string path = std::string("/dev/dri/") + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool gl_forced_to_software() {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return forced != nullptr && *forced != '\0' && std::strcmp(forced, "0") != 0;
}

bool gl_set_by_user() {
  return env_set("GDK_GL") || env_set("__EGL_VENDOR_LIBRARY_FILENAMES") || env_set("__EGL_VENDOR_LIBRARY_DIRS");
}

// GTK's own choice of display, before it opens one: the Wayland socket it would try first.
bool wayland_socket() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::string path = name && *name ? name : "wayland-0";
  if (path[0] != '/') path = std::string(g_get_user_runtime_dir()) + "/" + path;
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

constexpr const char* kNoGlVendorLibrary = "libEGL_nogl.so";

// libglvnd finds the vendor through a file naming the library by its full path: written where this
// user's copy keeps its caches, one per app folder, and rewritten whenever its text differs.
// Empty when it could not be written.
std::string write_no_gl_vendor_file(const std::string& identifier, const std::string& library) {
  const std::string dir = std::string(g_get_user_cache_dir()) + "/" + identifier;
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return {};
  const std::string file = dir + "/egl-nogl-" + std::to_string(std::hash<std::string>{}(library)) + ".json";
  nlohmann::json text = {{"file_format_version", "1.0.0"}, {"ICD", {{"library_path", library}}}};
  const std::string wanted = text.dump();
  gchar* had = nullptr;
  gsize length = 0;
  const bool same = g_file_get_contents(file.c_str(), &had, &length, nullptr) && std::string(had, length) == wanted;
  g_free(had);
  if (same) return file;
  if (!g_file_set_contents(file.c_str(), wanted.c_str(), static_cast<gssize>(wanted.size()), nullptr)) return {};
  return file;
}

// The page's origin prefix, "vantle://app/".
std::string origin_prefix(const AppConfig& config) { return config.scheme + "://" + config.host + "/"; }

bool is_app_url(const AppConfig& config, const char* uri) {
  if (!uri) return false;
  const std::string prefix = origin_prefix(config);
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer config_ptr) {
  const auto& config = *static_cast<const AppConfig*>(config_ptr);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // Only top-level navigations reach this signal as main-frame loads; keep the window on the app.
    if (!is_app_url(config, webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

std::string load_event_name(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: return "load started";
    case WEBKIT_LOAD_REDIRECTED: return "load redirected";
    case WEBKIT_LOAD_COMMITTED: return "load committed";
    case WEBKIT_LOAD_FINISHED: return "load finished";
  }
  return "load";
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

struct MessageTarget {
  App* app;
  Window* window;
};

GdkRGBA parse_colour(const std::string& text, GdkRGBA fallback) {
  GdkRGBA rgba = fallback;
  if (!text.empty() && !gdk_rgba_parse(&rgba, text.c_str())) rgba = fallback;
  return rgba;
}

}  // namespace

// Until the web process sends its first frame the view draws nothing and the window's theme colour
// shows through (a light flash before a dark page): the window wears the page's background as well.
void paint_window_background(GtkWidget* window, const GdkRGBA& colour) {
  char* text = gdk_rgba_to_string(&colour);
  const std::string css = std::string("window { background-color: ") + text + "; }";
  g_free(text);
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(provider);
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// ---------------------------------------------------------------------------------------------- App

App::App(AppConfig config, Options options, std::unique_ptr<StateRegistry> state, std::string invoke_key)
    : config_(std::move(config)),
      options_(std::move(options)),
      state_(std::move(state)),
      invoke_key_(std::move(invoke_key)),
      csp_(render_csp(config_.csp)),
      alive_(std::make_shared<Alive>(Alive{this})) {}

App::~App() {
  alive_->app = nullptr;
  if (prewarmed_) g_object_unref(prewarmed_);
  windows_.clear();
  // GApplication complains when finalised while its bus name is held; the process is ending anyway.
  (void)application_.release();
}

std::optional<std::string> App::start_loop() {
  // Read by WebKit as its context is made, and by the web processes it starts (inherited). A value the
  // user set stays.
  if (!drawing_choice().gl_renderer) set_own_env("WEBKIT_DISABLE_DMABUF_RENDERER", "1", false);
  // The web context first: making it starts the web and network processes, whose own start-up is the
  // longest wait before the first page can load, so it overlaps with the rest of ours (the session
  // bus name, the plug-ins, the windows). A copy that then hands over to a running one ends them.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + config_.identifier + "/webkit";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + config_.identifier + "/webkit";
  // The page's local storage and WebKit's caches are the user's alone: the app's folders are made (or
  // closed) to others before WebKit writes into them.
  for (const std::string& folder :
       {std::string(g_get_user_data_dir()) + "/" + config_.identifier, data_dir,
        std::string(g_get_user_cache_dir()) + "/" + config_.identifier, cache_dir})
    make_private_folder(folder);
  GPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  choose_web_sandbox();

  webkit_web_context_register_uri_scheme(context_.get(), config_.scheme.c_str(), &App::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, config_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.scheme.c_str());
  start_mark("web context");
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&App::on_automation_started), this);
  }
  // The first shown window's view is made now, and an empty page of the app's origin loaded into it:
  // that starts the web process every page shares, which then starts up while the rest of ours does.
  for (const auto& wc : config_.windows) {
    if (!wc.visible) continue;
    prewarmed_ = WEBKIT_WEB_VIEW(g_object_ref_sink(make_view(wc)));
    prewarmed_label_ = wc.label;
    webkit_web_view_load_html(prewarmed_, "", origin_prefix(config_).c_str());
    start_mark("web process asked for");
    break;
  }

  // One copy per user: a second launch hands over to the running one (which shows its main window).
  GApplicationFlags flags = options_.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  application_.reset(gtk_application_new(config_.identifier.c_str(), flags));
  {
    ErrorOut error;
    if (!g_application_register(G_APPLICATION(application_.get()), nullptr, error.out()))
      g_message("running without a session bus name: %s", error.message().c_str());
  }
  start_mark("bus name");
  g_signal_connect(application_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* app = static_cast<App*>(self);
                     if (!app->running_) return;
                     if (app->run_handler_) app->run_handler_(*app, RunEvent{RunEventKind::Reopen});
                     app->emit(std::string(kReopenEvent), nullptr);
                   }),
                   this);

  // A polite stop (SIGTERM, SIGINT) ends the app the same way "Quit" does.
  for (int sig : {SIGTERM, SIGINT})
    g_unix_signal_add(sig, +[](gpointer self) -> gboolean {
      static_cast<App*>(self)->exit(0);
      return G_SOURCE_CONTINUE;
    }, this);
  return std::nullopt;
}

int App::run(RunEventHandler handler) {
  run_handler_ = std::move(handler);
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer self) -> gboolean {
    static_cast<App*>(self)->on_ready();
    return G_SOURCE_REMOVE;
  }, this, nullptr);
  running_ = true;
  g_application_hold(G_APPLICATION(application_.get()));
  if (!exiting_) gtk_main();
  running_ = false;
  return exit_code_;
}

void App::on_ready() {
  start_mark("loop ready");
  for (const auto& window_config : config_.windows) create_window(window_config);
  // Should the shown page hang, the hidden pages load anyway in the end.
  g_timeout_add(static_cast<guint>(StartOrder::kReadyWait.count()), +[](gpointer self) -> gboolean {
    static_cast<App*>(self)->start_order(StartOrder::Moment::ReadyWaitOver);
    return G_SOURCE_REMOVE;
  }, this);
  if (setup_) {
    std::optional<std::string> error;
    try {
      error = setup_(*this);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error) {
      std::fprintf(stderr, "error while setting up Vantle: %s\n", error->c_str());
      windows_.clear();
      exit(1);
      return;
    }
  }
  start_mark("setup done");
  if (run_handler_) run_handler_(*this, RunEvent{RunEventKind::Ready});
}

bool App::see_through(const WindowConfig& config) const {
  if (!config.transparent) return false;
  GdkScreen* screen = gdk_screen_get_default();
  return screen && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen);
}

std::optional<std::string> App::add_window_shortcut(std::string_view shortcut, std::function<void()> act) {
  const auto accelerator = shortcut_to_accelerator(shortcut);
  guint key = 0;
  GdkModifierType modifiers{};
  if (accelerator) gtk_accelerator_parse(accelerator->c_str(), &key, &modifiers);
  if (key == 0) return "the shortcut " + std::string(shortcut) + " names no key";
  if (!window_keys_) window_keys_.reset(gtk_accel_group_new());
  GClosure* closure = g_cclosure_new(
      G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return TRUE;
      }),
      new std::function<void()>(std::move(act)),
      +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); });
  gtk_accel_group_connect(window_keys_.get(), key, modifiers, GtkAccelFlags{}, closure);
  return std::nullopt;
}

Window* App::window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<Window*> App::windows() {
  std::vector<Window*> out;
  for (auto& [label, w] : windows_) out.push_back(w.get());
  return out;
}

void App::choose_web_sandbox() {
  if (!options_.web_sandbox) return;
  if (const auto refused = options_.web_sandbox->refusal()) {
    g_message("the web process runs without WebKit's sandbox: %s", refused->c_str());
    return;
  }
  std::vector<std::string> wanted = options_.sandbox_paths;
  const auto folder_of = [](const std::string& file) {
    gchar* folder = g_path_get_dirname(file.c_str());
    std::string out(folder);
    g_free(folder);
    return out;
  };
  // The no-GL vendor's library sits beside the program; libglvnd finds it through the vendor's file
  // (the file alone: its folder holds WebKit's caches).
  if (const std::string program = program_path(); !program.empty()) wanted.push_back(folder_of(program));
  if (const char* vendors = std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES")) {
    gchar** files = g_strsplit(vendors, ":", -1);
    for (gchar** f = files; *f; ++f)
      if (**f) wanted.emplace_back(*f);
    g_strfreev(files);
  }
  webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
  for (const auto& path : sandbox_paths(wanted))
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))  // WebKit ignores a path that is not there
      webkit_web_context_add_path_to_sandbox(context_.get(), path.c_str(), TRUE);
}

const DrawingChoice& App::drawing_choice() {
  if (!drawing_) {
    drawing_ = choose_drawing_policy({on_x11(), hardware_gl(), gl_forced_to_software(), gl_set_by_user_, no_gl_set_up_});
    if (no_gl_set_up_ && !drawing_->no_gl) {
      // Set up for an X11 display that did not open: EGL goes back to the system's vendors before
      // WebKit first asks for one; GTK's GL stayed off.
      unset_own_env("__EGL_VENDOR_LIBRARY_FILENAMES");
      drawing_->reason += "; GTK's GL already off (GDK_GL=disable was set for an X11 display)";
    }
    g_message("%s", drawing_->reason.c_str());  // once per run, to the program's log (stderr, the journal)
  }
  return *drawing_;
}

WebKitWebView* App::make_view(const WindowConfig& wc) {
  // Each window gets its own content manager: its runtime carries its own label.
  GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // The page is told how it is drawn, so it can leave out effects that cost a software drawing dearly.
  nlohmann::json told = options_.page_settings.is_object() ? options_.page_settings : nlohmann::json::object();
  if (!told.contains("drawing"))
    told["drawing"] = drawing_choice().policy == DrawingPolicy::Software ? "software" : "on-demand";
  // A window meant to be see-through learns whether it is: without a compositor the page paints it
  // edge to edge instead of leaving parts clear.
  if (wc.transparent) told["transparent"] = see_through(wc) ? "yes" : "no";
  const std::string script = runtime_script(wc.label, invoke_key_, to_script_json(told), wc.visible && !start_order_.released());
  const std::string allow = origin_prefix(config_) + "*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content.get(), user_script);
  webkit_user_script_unref(user_script);

  GPtr<WebKitSettings> settings(webkit_settings_new());
  switch_off_throttling(settings.get());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), options_.automation);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // How pages draw is decided once, for every window alike (see drawing_policy.h).
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   drawing_choice().policy == DrawingPolicy::Software
                                                       ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);

  // Every page of the app shares the first view's web process: one process instead of one per window.
  // (A related view takes its web context from the view it relates to.)
  const gboolean automated = options_.automation ? TRUE : FALSE;
  auto* view = first_view_
                   ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_, "settings",
                                                  settings.get(), "user-content-manager", content.get(),
                                                  "is-controlled-by-automation", automated, nullptr))
                   : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings",
                                                  settings.get(), "user-content-manager", content.get(),
                                                  "is-controlled-by-automation", automated, nullptr));
  if (!first_view_) first_view_ = view;
  return view;
}

Window& App::create_window(const WindowConfig& wc) {
  if (Window* existing = window(wc.label)) return *existing;
  // The first shown window takes the view made at start, its web process already starting.
  WebKitWebView* view = nullptr;
  bool held = false;
  if (prewarmed_ && prewarmed_label_ == wc.label) {
    view = prewarmed_;
    prewarmed_ = nullptr;
    held = true;
  } else {
    view = make_view(wc);
  }
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);

  GtkWidget* gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(gtk_window);
  gtk_window_set_title(win, wc.title.c_str());
  gtk_window_set_default_size(win, wc.width, wc.height);
  if (wc.min_size) {
    GdkGeometry hints{};
    hints.min_width = wc.min_size->first;
    hints.min_height = wc.min_size->second;
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(win, wc.resizable);
  gtk_window_set_decorated(win, wc.decorations);
  if (wc.always_on_top) gtk_window_set_keep_above(win, TRUE);
  if (wc.visible_on_all_workspaces) gtk_window_stick(win);
  if (wc.skip_taskbar) {
    gtk_window_set_skip_taskbar_hint(win, TRUE);
    gtk_window_set_skip_pager_hint(win, TRUE);
  }
  if (wc.centered) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  if (see_through(wc)) {
    GdkScreen* screen = gtk_widget_get_screen(gtk_window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(gtk_window, rgba);
      gtk_widget_set_app_paintable(gtk_window, TRUE);
    }
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  } else if (!wc.background_color.empty()) {
    // Also a transparent window on a screen without a compositor: what it left clear would show the
    // screen's old contents, so it is painted, and its page told to paint itself whole.
    GdkRGBA colour = parse_colour(wc.background_color, GdkRGBA{1, 1, 1, 1});
    webkit_web_view_set_background_color(view, &colour);
    paint_window_background(gtk_window, colour);
  }
  if (!window_keys_) window_keys_.reset(gtk_accel_group_new());
  gtk_window_add_accel_group(win, window_keys_.get());
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view));
  if (held) g_object_unref(view);  // the window holds it now
  if (application_) gtk_application_add_window(application_.get(), win);

  auto owned = std::make_unique<Window>(wc, gtk_window, view);
  Window& window = *owned;
  windows_.emplace(wc.label, std::move(owned));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &config_);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  // window.close() from the page (or an automation session closing the window) hides it, like the
  // window's own close button.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     static_cast<Window*>(data)->hide();
                   }),
                   &window);
  auto* target = new MessageTarget{this, &window};
  g_signal_connect_data(
      content, ("script-message-received::" + std::string(kMessageHandlerName)).c_str(),
      G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* t = static_cast<MessageTarget*>(data);
        t->app->on_message(*t->window, webkit_javascript_result_get_js_value(result));
      }),
      target, +[](gpointer data, GClosure*) { delete static_cast<MessageTarget*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(content, std::string(kMessageHandlerName).c_str());
  attach_window_signals(window);

  // A hidden window's page waits until the shown one has painted (start_order.h).
  const std::string url = page_url(config_, wc.page);
  if (start_order_.load_now(wc.visible)) webkit_web_view_load_uri(view, url.c_str());
  else deferred_loads_.emplace_back(view, url);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_realize(gtk_window);
  if (wc.visible) window.show();
  start_mark("window " + wc.label);
  return window;
}

void App::attach_window_signals(Window& window) {
  GtkWidget* w = GTK_WIDGET(window.gtk());
  auto* target = new MessageTarget{this, &window};
  auto destroy = +[](gpointer data, GClosure*) { delete static_cast<MessageTarget*>(data); };
  // Closing a window hides it; the app's window-event handler hears about it.
  g_signal_connect_data(w, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                          auto* t = static_cast<MessageTarget*>(data);
                          t->window->hide();
                          t->app->notify_window_event(*t->window, WindowEventKind::CloseRequested);
                          return TRUE;
                        }),
                        target, destroy, GConnectFlags{});
  g_signal_connect(w, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* t = static_cast<MessageTarget*>(data);
                     t->app->notify_window_event(*t->window, WindowEventKind::Focused);
                     return FALSE;
                   }),
                   target);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* t = static_cast<MessageTarget*>(data);
                     t->app->notify_window_event(*t->window, WindowEventKind::Blurred);
                     return FALSE;
                   }),
                   target);
  g_signal_connect(w, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer data) -> gboolean {
                     auto* t = static_cast<MessageTarget*>(data);
                     t->app->notify_window_event(*t->window, WindowEventKind::Moved);
                     if (t->window->listens("vantle://move"))
                       t->window->eval(event_script("\"vantle://move\"", to_script_json({{"x", e->x}, {"y", e->y}})));
                     if (t->window->listens("vantle://resize"))
                       t->window->eval(event_script("\"vantle://resize\"",
                                                    to_script_json({{"width", e->width}, {"height", e->height}})));
                     return FALSE;
                   }),
                   target);
  // A new page forgets the listeners of the old one.
  g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* t = static_cast<MessageTarget*>(data);
                     if (event == WEBKIT_LOAD_COMMITTED) t->window->forget_listeners();
                     if (start_times_on()) start_mark(load_event_name(event) + " " + t->window->label());
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     if (t->app->options_.report_loads)
                       std::fprintf(stderr, "vantle: page loaded %s\n", t->window->label().c_str());
                     if (t->window->config().visible) t->app->start_order(StartOrder::Moment::ShownPageLoaded);
                   }),
                   target);
}

void App::start_order(StartOrder::Moment moment) {
  const StartOrder::Answer answer = start_order_.on(moment);
  if (answer.start_paint_wait) {
    std::weak_ptr<Alive> weak = alive_;
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(StartOrder::kPaintWait.count()),
                       +[](gpointer data) -> gboolean {
                         auto* weak = static_cast<std::weak_ptr<Alive>*>(data);
                         if (auto alive = weak->lock(); alive && alive->app)
                           alive->app->start_order(StartOrder::Moment::PaintWaitOver);
                         return G_SOURCE_REMOVE;
                       },
                       new std::weak_ptr<Alive>(weak), +[](gpointer data) { delete static_cast<std::weak_ptr<Alive>*>(data); });
  }
  if (!answer.release) return;
  start_mark("hidden pages load");
  for (auto& [view, url] : deferred_loads_) webkit_web_view_load_uri(view, url.c_str());
  deferred_loads_.clear();
}

void App::on_page_painted(Window& window) {
  if (!window.config().visible) return;
  if (start_times_on()) start_mark("first paint " + window.label());
  start_order(StartOrder::Moment::ShownPagePainted);
}

void App::notify_window_event(Window& window, WindowEventKind kind) {
  if (!window_event_handler_) return;
  try {
    window_event_handler_(*this, window, WindowEvent{kind});
  } catch (...) {
    // The handler's faults stay out of GTK.
  }
}

std::optional<std::string> App::add_plugin(std::unique_ptr<Plugin> plugin) {
  if (!plugin) return std::string("no plug-in given");
  if (this->plugin(plugin->name())) return "plug-in " + std::string(plugin->name()) + " is already registered";
  if (auto error = plugin->init(*this)) return "plug-in " + std::string(plugin->name()) + ": " + *error;
  plugins_.push_back(std::move(plugin));
  return std::nullopt;
}

Plugin* App::plugin(std::string_view name) {
  for (auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------- IPC

Responder App::responder_for(Window& window, std::uint64_t ok, std::uint64_t err) {
  auto view = std::shared_ptr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(window.web_view())),
                                             [](WebKitWebView* v) { g_object_unref(v); });
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [view, answered, ok, err](Reply reply) {
    if (answered->exchange(true)) return;  // a second answer is a body's fault; the page saw the first
    auto script = std::make_shared<std::string>(settle_script(reply.ok ? ok : err, to_script_json(reply.value)));
    post_to_main([view, script] {
      webkit_web_view_evaluate_javascript(view.get(), script->data(), static_cast<gssize>(script->size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    });
  };
}

void App::on_message(Window& window, JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return;
  const std::string text = take_string(jsc_value_to_string(value));
  PageMessage message = read_page_message(text, invoke_key_);
  switch (message.outcome) {
    case PageMessage::Outcome::Unreadable:
      return;
    case PageMessage::Outcome::BadKey:
    case PageMessage::Outcome::BadRequest:
      // Refused before dispatch; answered only so a waiting promise does not hang.
      if (message.err_callback) {
        auto respond = responder_for(window, message.ok_callback.value_or(0), *message.err_callback);
        respond(Reply::failure(message.error));
      }
      return;
    case PageMessage::Outcome::Accepted:
      break;
  }
  if (message.command == kPaintedCommand) {
    responder_for(window, *message.ok_callback, *message.err_callback)(Reply::success());
    on_page_painted(window);
    return;
  }
  Request request{std::move(message.command), std::move(message.args), window.label(),
                  responder_for(window, *message.ok_callback, *message.err_callback)};
  dispatch(window, request);
}

void App::dispatch(Window& window, Request& request) {
  const std::string& name = request.command;
  try {
    if (name.starts_with(kPluginPrefix)) {
      const std::string_view qualified = std::string_view(name).substr(kPluginPrefix.size());
      const auto bar = qualified.find('|');
      Plugin* target = bar == std::string_view::npos ? nullptr : plugin(qualified.substr(0, bar));
      if (!target) {
        request.respond(Reply::failure(command_not_found(name)));
        return;
      }
      if (!command_allowed(config_.permissions, window.label(), qualified)) {
        request.respond(Reply::failure(command_not_allowed(name, window.label())));
        return;
      }
      if (!target->handle(*this, qualified.substr(bar + 1), request))
        request.respond(Reply::failure(command_not_found(name)));
      return;
    }
    if (!invoke_handler_ || !invoke_handler_(request)) request.respond(Reply::failure(command_not_found(name)));
  } catch (const std::exception& e) {
    request.respond(Reply::failure(std::string(e.what())));
  } catch (...) {
    request.respond(Reply::failure("Command " + name + " failed"));
  }
}

void App::emit(const std::string& event, const nlohmann::json& payload) {
  std::string script;
  for (auto& [label, window] : windows_) {
    if (!window->listens(event)) continue;
    if (script.empty()) script = event_script(to_script_json(event), to_script_json(payload));
    window->eval(script);
  }
}

void App::emit_to(const std::string& target, const std::string& event, const nlohmann::json& payload) {
  Window* w = window(target);
  if (w && w->listens(event)) w->eval(event_script(to_script_json(event), to_script_json(payload)));
}

Emitter App::emitter() {
  std::weak_ptr<Alive> weak = alive_;
  return [weak](const std::string& event, const nlohmann::json& payload) {
    post_to_main([weak, event, payload] {
      if (auto alive = weak.lock(); alive && alive->app) alive->app->emit(event, payload);
    });
  };
}

// ---------------------------------------------------------------------------------------- lifecycle

void App::exit(int code) {
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  if (run_handler_) {
    try {
      run_handler_(*this, RunEvent{RunEventKind::Exit, code});
    } catch (...) {
    }
  }
  for (auto& p : plugins_) {
    try {
      p->on_exit(*this);
    } catch (...) {
    }
  }
  // What was already sent to the pages (a command's reply above all) reaches them before the app ends.
  // A page runs the scripts it is sent in order, so once every loaded page has answered one sent now,
  // everything sent before has run there, promise handlers included. A page that does not answer in
  // time (a hung web process) does not hold the exit up for long.
  std::vector<WebKitWebView*> loaded;
  for (auto& [label, window] : windows_)
    if (WebKitWebView* view = window->web_view(); view && webkit_web_view_get_uri(view)) loaded.push_back(view);
  if (gtk_main_level() == 0 || loaded.empty()) {
    end_loop();
    return;
  }
  struct Flush {
    std::weak_ptr<Alive> app;
    std::size_t waiting;
    guint timeout = 0;
    bool ended = false;
    void finish() {
      if (timeout) g_source_remove(timeout);
      timeout = 0;
      if (ended) return;
      ended = true;
      if (auto alive = app.lock(); alive && alive->app) alive->app->end_loop();
    }
  };
  using Held = std::shared_ptr<Flush>;
  auto flush = std::make_shared<Flush>(Flush{alive_, loaded.size()});
  const auto release = +[](gpointer data) { delete static_cast<Held*>(data); };
  flush->timeout = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(kExitFlushLimit.count()),
      +[](gpointer data) -> gboolean {
        Flush& f = **static_cast<Held*>(data);
        f.timeout = 0;
        f.finish();
        return G_SOURCE_REMOVE;
      },
      new Held(flush), release);
  for (WebKitWebView* view : loaded) {
    webkit_web_view_evaluate_javascript(
        view, "0", 1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Held> held(static_cast<Held*>(data));
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
            g_object_unref(value);
          if (--(*held)->waiting == 0) (*held)->finish();
        },
        new Held(flush));
  }
}

void App::end_loop() {
  if (application_) g_application_release(G_APPLICATION(application_.get()));
  if (gtk_main_level() > 0) gtk_main_quit();
}

std::optional<std::string> App::restart() {
  std::vector<std::string> args = options_.argv;
  // The program's place as recorded at start: after an update swapped the app folder, the new copy
  // is the program now at that place.
  std::string exe = program_path();
  if (exe.empty()) return std::string("cannot find the program to restart");
  if (args.empty()) args.push_back(exe);
  args[0] = exe;
  // The new copy starts once this process has ended: meeting this one, it would find the app's name
  // still held, hand over to a copy about to end, and end too.
  if (auto error = start_detached(start_after_exit_command(args, getpid()))) return error;
  // Not at once: the caller's reply goes out in this turn of the loop.
  std::weak_ptr<Alive> weak = alive_;
  post_to_main_later([weak] {
    if (auto alive = weak.lock(); alive && alive->app) alive->app->exit(0);
  });
  return std::nullopt;
}

// ------------------------------------------------------------------------------------------- scheme

void App::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<App*>(self)->serve(request);
}

void App::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const Asset* asset = is_app_url(config_, uri) || (uri && std::string(uri) == config_.scheme + "://" + config_.host)
                           ? find_asset(config_.assets, path ? path : "/")
                           : nullptr;
  GBytes* body = nullptr;
  std::string_view type = "text/plain";
  int status = 200;
  // Decompressed for each request and let go with the response: a copy kept for later requests would
  // hold the page's whole script in the app's memory for as long as it runs, to save a few milliseconds
  // when a hidden window loads.
  if (auto mapped = asset ? MappedAsset::decompress(*asset) : nullptr) {
    const std::string_view bytes = mapped->bytes();
    body = g_bytes_new_with_free_func(bytes.data(), bytes.size(),
                                      +[](gpointer p) { delete static_cast<MappedAsset*>(p); }, mapped.release());
    type = mime_type_for(asset->path);
  }
  if (!body) {
    static constexpr char kNotFound[] = "Not found";
    body = g_bytes_new_static(kNotFound, sizeof kNotFound - 1);
    status = 404;
  }
  GBytesPtr owned_body(body);
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, status == 200 ? "OK" : "Not Found");
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", csp_.c_str());
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --------------------------------------------------------------------------------------- automation

void App::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<App*>(self);
  std::unique_ptr<WebKitApplicationInfo, decltype(&webkit_application_info_unref)> info(
      webkit_application_info_new(), &webkit_application_info_unref);
  webkit_application_info_set_name(info.get(), app->config_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(app->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info.get());
  app->automation_view_given_ = false;
  g_signal_connect(session, "create-web-view", G_CALLBACK(&App::on_automation_create_view), app);
}

WebKitWebView* App::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  // The session's first browsing context is the main window; the others are found by their handles.
  auto* app = static_cast<App*>(self);
  if (app->automation_view_given_) return nullptr;
  app->automation_view_given_ = true;
  Window* main = app->window("main");
  if (!main && !app->windows_.empty()) main = app->windows_.begin()->second.get();
  return main ? main->web_view() : nullptr;
}

// ------------------------------------------------------------------------------------------ Builder

Builder::Builder(std::string invoke_key) : invoke_key_(std::move(invoke_key)), state_(std::make_unique<StateRegistry>()) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupFn setup) {
  setup_ = std::move(setup);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}
Builder& Builder::options(Options options) {
  options_ = std::move(options);
  return *this;
}

BuildResult Builder::build(AppConfig config, int* argc, char*** argv) {
  BuildResult result;
  // GTK sets up its GL as it opens the display, so whether any GL driver is loaded is settled now,
  // from what the display will be (see drawing_policy.h), and checked again once it is open.
  const bool user_gl = gl_set_by_user();
  bool no_gl = false;
  {
    const std::string program = program_path();
    std::string library;
    if (!program.empty()) {
      gchar* folder = g_path_get_dirname(program.c_str());
      library = std::string(folder) + "/" + kNoGlVendorLibrary;
      g_free(folder);
    }
    const char* backend = std::getenv("GDK_BACKEND");
    const char* display = std::getenv("DISPLAY");
    const DrawingFacts expected{expect_x11(backend ? backend : "", wayland_socket(), display ? display : ""), hardware_gl(),
                                gl_forced_to_software(), user_gl,
                                !library.empty() && g_file_test(library.c_str(), G_FILE_TEST_IS_REGULAR)};
    if (choose_drawing_policy(expected).no_gl) {
      const std::string vendor_file = write_no_gl_vendor_file(config.identifier, library);
      if (!vendor_file.empty()) {
        set_own_env("GDK_GL", "disable", true);
        set_own_env("__EGL_VENDOR_LIBRARY_FILENAMES", vendor_file.c_str(), true);  // the web processes inherit it
        no_gl = true;
      }
    }
  }
  if (!gtk_init_check(argc, argv)) {
    result.error = "cannot open the display";
    return result;
  }
  start_mark("gtk ready");
  auto app = std::unique_ptr<App>(new App(std::move(config), std::move(options_), std::move(state_), invoke_key_));
  app->gl_set_by_user_ = user_gl;
  app->no_gl_set_up_ = no_gl;
  app->invoke_handler_ = std::move(invoke_handler_);
  app->setup_ = std::move(setup_);
  app->window_event_handler_ = std::move(window_event_handler_);
  if (auto error = app->start_loop()) {
    result.error = *error;
    return result;
  }
  if (g_application_get_is_remote(G_APPLICATION(app->application_.get()))) {
    g_application_activate(G_APPLICATION(app->application_.get()));
    result.handed_over = true;
    return result;
  }
  std::vector<std::unique_ptr<Plugin>> all = core_plugins();
  for (auto& p : plugins_) all.push_back(std::move(p));
  for (auto& p : all) {
    if (auto error = app->add_plugin(std::move(p))) {
      result.error = *error;
      return result;
    }
  }
  start_mark("plug-ins ready");
  result.app = std::move(app);
  return result;
}

}  // namespace vantle::framework
