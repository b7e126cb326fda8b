#pragma once
// A plug-in: a named group of commands the page calls as "plugin:<name>|<command>". The framework
// checks the permission table before a plug-in sees a request.

#include <optional>
#include <string>
#include <string_view>

#include "framework/ipc.h"

namespace vantle::framework {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The name in "plugin:<name>|…", snake_case: "window", "global_shortcut".
  virtual std::string_view name() const = 0;
  // Called once when the app is built (or at once when added to a running app). An error text stops
  // the build.
  virtual std::optional<std::string> init(App&) { return std::nullopt; }
  // Runs one command on the main thread and answers through request.respond (now or later). Answers
  // false, without responding, when `command` is none of its own.
  virtual bool handle(App& app, std::string_view command, Request& request) = 0;
  // Called once when the app is exiting.
  virtual void on_exit(App&) {}
};

}  // namespace vantle::framework
