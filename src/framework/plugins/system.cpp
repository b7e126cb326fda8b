// The plug-ins that reach the desktop: notifications, the URL opener, global shortcuts, the process.
#include <map>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <keybinder.h>
#include <libnotify/notify.h>

#include "framework/app.h"
#include "framework/core_plugins.h"
#include "framework/gobj.h"
#include "framework/notification.h"
#include "framework/own_env.h"
#include "framework/plugins/args.h"
#include "framework/shortcut_accel.h"
#include "framework/shortcut_repeat.h"

namespace vantle::framework {
namespace {

namespace pa = plugin_args;
using nlohmann::json;

// Builds the full command name, so "notification" and "notify" give "plugin:notification|notify".
// Handlers are passed the bare command, and hand this longer form to the argument helpers and
// error texts so that a message names the command as the page called it.
std::string qualified(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// ------------------------------------------------------------------------------------ notification

class NotificationPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }
  std::optional<std::string> init(App& app) override {
    // Without a notification service notify_init still succeeds; showing then fails per call.
    if (!notify_is_initted()) notify_init(app.config().product_name.c_str());
    return std::nullopt;
  }
  // Checks libnotify's own state rather than a flag, so an exit without a successful init does
  // nothing.
  void on_exit(App&) override {
    if (notify_is_initted()) notify_uninit();
  }
  // False means the command is unknown here and no reply was sent. Every branch that returns true
  // has already responded.
  bool handle(App&, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    if (command == "is_permission_granted") {
      // No question is put to the user. This query answers with a boolean, while the other
      // permission commands answer with the string "granted".
      request.respond(Reply::success(true));
    } else if (command == "request_permission" || command == "permission_state" || command == "check_permissions") {
      request.respond(Reply::success("granted"));
    } else if (command == "notify" || command == "show") {
      const auto title = pa::string(request.args, cmd, "title");
      std::string body;
      // The body is optional: when it is missing or not a string, the notification is shown with
      // an empty one.
      if (auto it = request.args.find("body"); it != request.args.end() && it->is_string()) body = it->get<std::string>();
      // The page's text is shown as it is written, whether or not the server reads markup.
      if (auto failed = show_notification(title, body))
        request.respond(Reply::failure(*failed));
      else
        request.respond(Reply::success());
    } else {
      return false;
    }
    return true;
  }
};

// ------------------------------------------------------------------------------------------ opener

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    if (command == "open_url") {
      const auto url = pa::string(request.args, cmd, "url");
      // The decision depends on the calling window as well as the URL, and has to come before the
      // launch. A refusal still returns true, because the command was recognised and answered.
      if (!url_allowed(app.config().permissions, request.window, url)) {
        request.respond(Reply::failure("Not allowed to open url " + url));
        return true;
      }
      ErrorOut error;
      GPtr<GAppLaunchContext> launch(launch_context_for_others());
      OthersUmask mask;
      // Success means that a handler was launched for the URL, not that the page behind it loaded.
      if (!g_app_info_launch_default_for_uri(url.c_str(), launch.get(), error.out()))
        request.respond(Reply::failure("Failed to open url " + url + ": " + error.message()));
      else
        request.respond(Reply::success());
    } else if (command == "reveal_item_in_dir") {
      const auto path = pa::string(request.args, cmd, "path");
      // GIO would resolve a relative path against the process's working directory, which the page
      // does not know, so such a path is refused instead.
      if (!g_path_is_absolute(path.c_str())) {
        request.respond(Reply::failure("invalid args `path` for command `" + cmd + "`: the path must be absolute"));
        return true;
      }
      GPtr<GFile> file(g_file_new_for_path(path.c_str()));
      // The root folder has no parent, and the null result makes the next line open the root
      // itself.
      GPtr<GFile> parent(g_file_get_parent(file.get()));
      const std::string uri = take_string(g_file_get_uri(parent ? parent.get() : file.get()));
      ErrorOut error;
      GPtr<GAppLaunchContext> launch(launch_context_for_others());
      OthersUmask mask;
      if (!g_app_info_launch_default_for_uri(uri.c_str(), launch.get(), error.out()))
        request.respond(Reply::failure("Failed to reveal " + path + ": " + error.message()));
      else
        request.respond(Reply::success());
    } else {
      return false;
    }
    return true;
  }
};

// --------------------------------------------------------------------------------- global_shortcut

class GlobalShortcutPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "global_shortcut"; }
  std::optional<std::string> init(App& app) override {
    // Keybinder has to be initialised before the first bind, which can only come from a later
    // command.
    keybinder_init();
    drop_repeated_shortcut_presses();
    app_ = &app;
    return std::nullopt;
  }
  void on_exit(App&) override { unregister_all(); }

  // Shared by the command, on_exit and unregister_all_shortcuts. Calling it again is harmless, as
  // the map is then empty.
  void unregister_all() {
    // Keybinder holds plain pointers to the Binding objects, so the keys are released before
    // clear() frees them.
    for (auto& [shortcut, binding] : bound_) keybinder_unbind_all(binding->accelerator.c_str());
    bound_.clear();
  }

  bool handle(App&, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    if (command == "register") {
      std::string failed;
      for (const auto& s : shortcuts(request.args, cmd)) {
        // One failure does not stop the rest or undo earlier binds, and the last error is the one
        // reported. If the first and third of three shortcuts fail, the second stays bound and the
        // reply names the third.
        if (auto error = bind(s)) failed = *error;
      }
      if (!failed.empty()) request.respond(Reply::failure(failed));
      else request.respond(Reply::success());
    } else if (command == "unregister") {
      // Shortcuts that were not registered are skipped, so the reply is a success for them too.
      for (const auto& s : shortcuts(request.args, cmd)) unbind(s);
      request.respond(Reply::success());
    } else if (command == "unregister_all") {
      unregister_all();
      request.respond(Reply::success());
    } else if (command == "is_registered") {
      const auto s = pa::string(request.args, cmd, "shortcut");
      // Compares the text exactly as it was registered; another spelling of the same keys counts
      // as a different shortcut.
      request.respond(Reply::success(bound_.count(s) != 0));
    } else {
      return false;
    }
    return true;
  }

 private:
  // The data pointer given to keybinder. It lives on the heap so its address stays fixed, and it
  // carries the plug-in because the callback is static. The accelerator is kept so that unbinding
  // passes the same text as binding.
  struct Binding {
    GlobalShortcutPlugin* self;
    std::string shortcut;
    std::string accelerator;
  };

  // Prefers the array "shortcuts"; when that is absent or not an array, falls back to the single
  // "shortcut". An empty array gives an empty list, and the command then succeeds without doing
  // anything.
  static std::vector<std::string> shortcuts(const json& args, const std::string& cmd) {
    std::vector<std::string> out;
    if (auto it = args.find("shortcuts"); it != args.end() && it->is_array()) {
      for (const auto& s : *it) {
        // The whole list is read before the caller binds or unbinds, so a bad element leaves the
        // registrations untouched.
        if (!s.is_string())
          throw pa::ArgError("invalid args `shortcuts` for command `" + cmd + "`: expected a list of strings");
        out.push_back(s.get<std::string>());
      }
      return out;
    }
    out.push_back(pa::string(args, cmd, "shortcut"));
    return out;
  }

  std::optional<std::string> bind(const std::string& shortcut) {
    // Registering twice is a success. Without this check keybinder would get a second handler,
    // while emplace would keep the old entry and free the new Binding that handler points to.
    if (bound_.count(shortcut)) return std::nullopt;
    const auto accelerator = shortcut_to_accelerator(shortcut);
    if (!accelerator) return "the shortcut " + shortcut + " is not valid";
    auto binding = std::make_unique<Binding>(Binding{this, shortcut, *accelerator});
    // The binding is still owned here, so a failed bind frees it on return. On success the map
    // takes ownership and the address stays the same.
    if (!keybinder_bind(accelerator->c_str(), &GlobalShortcutPlugin::pressed, binding.get()))
      return "the shortcut " + shortcut + " could not be registered";
    bound_.emplace(shortcut, std::move(binding));
    return std::nullopt;
  }

  void unbind(const std::string& shortcut) {
    const auto it = bound_.find(shortcut);
    if (it == bound_.end()) return;
    // Has to precede the erase, which frees the Binding that keybinder was given.
    keybinder_unbind(it->second->accelerator.c_str(), &GlobalShortcutPlugin::pressed);
    bound_.erase(it);
  }

  // Called by keybinder with the Binding from bind(). The event goes to the window labelled
  // "main", whichever window registered the shortcut, and carries the page's own spelling rather
  // than the accelerator.
  static void pressed(const char*, void* data) {
    auto* binding = static_cast<Binding*>(data);
    if (binding->self->app_)
      binding->self->app_->emit_to("main", "global-shortcut", {{"shortcut", binding->shortcut}, {"state", "Pressed"}});
  }

  // Null until init() has run, which is why pressed() tests it.
  App* app_ = nullptr;
  std::map<std::string, std::unique_ptr<Binding>> bound_;
};

// ----------------------------------------------------------------------------------------- process

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(App& app, std::string_view command, Request& request) override {
    const std::string cmd = qualified(name(), command);
    if (command == "restart") {
      if (auto error = app.restart()) request.respond(Reply::failure(*error));
      else request.respond(Reply::success());
    } else if (command == "exit") {
      int code = 0;
      // A missing or null code exits with 0; otherwise the limits are those of a 32-bit signed
      // int.
      if (auto it = request.args.find("code"); it != request.args.end() && !it->is_null())
        code = pa::whole(request.args, cmd, "code", -2147483648.0, 2147483647.0);
      // The reply is sent before the exit is asked for, while there is still a page and a host to
      // carry it.
      request.respond(Reply::success());
      app.exit(code);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

// The classes are local to this source, so other code gets them through these factories as plain
// Plugin objects.
std::unique_ptr<Plugin> notification_plugin() { return std::make_unique<NotificationPlugin>(); }
std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerPlugin>(); }
std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }
std::unique_ptr<Plugin> global_shortcut_plugin() { return std::make_unique<GlobalShortcutPlugin>(); }

void unregister_all_shortcuts(App& app) {
  // The cast gives null when the lookup finds no GlobalShortcutPlugin, and the call then does
  // nothing.
  if (auto* p = dynamic_cast<GlobalShortcutPlugin*>(app.plugin("global_shortcut"))) p->unregister_all();
}

}  // namespace vantle::framework
