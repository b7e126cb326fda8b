#pragma once
// The app's command dispatcher (`invoke_handler`): matches a request's name against the command
// table, decodes its arguments and runs the body bound to it — a sync body at once on the calling
// (main) thread, an async body as a task on the async runtime's workers.
//
// Each owning module binds its bodies in one function called from start-up, e.g.
//   void register_busy_commands(Dispatcher&, framework::AsyncRuntime&, framework::Emitter);
// A command of the table with no body bound answers "<name> is not available in this build yet."
// Bind every body before the dispatcher is installed; binding is not safe while requests arrive.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/async_runtime.h"
#include "framework/ipc.h"
#include "framework/permissions.h"
#include "main/args.h"           // Args: the decoded arguments a body reads
#include "main/command_table.h"  // the command table itself

namespace vantle::app {

struct Caller { std::string window; };   // label of the calling window

// `Args` and `Caller` live only while the body runs: a body that hands work on to another thread
// copies out the values that work needs.
// A sync body runs on the main thread and returns its reply.
using SyncBody = std::function<framework::Reply(const Args&, const Caller&)>;
// An async body runs on the async runtime's worker threads; it answers through the Responder (once,
// from any thread). Blocking work goes to runtime.blocking().
using AsyncBody = std::function<void(const Args&, const Caller&, framework::Responder)>;

class Dispatcher {
 public:
  // With `permissions` (the app's table; it must outlive the dispatcher) a command the calling window
  // has no grant for is refused before its arguments are decoded or its body runs. Without one every
  // window may call every command: for tests of the bodies.
  explicit Dispatcher(framework::AsyncRuntime& runtime, const framework::PermissionTable* permissions = nullptr);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // `name` must be a sync command of the table (an async one for bind_async); anything else is a
  // programming error and throws std::logic_error at start-up.
  void bind_sync(std::string_view name, SyncBody body);   // name must be a sync command of the table
  void bind_async(std::string_view name, AsyncBody body); // name must be an async command of the table

  // The InvokeHandler installed in the framework. True when the name is a command of the table (the
  // request is then answered, now or later); false for any other name, which the framework answers
  // with not_found_text(name).
  bool handle(framework::Request& request);

  // handle() as the framework's handler type. The dispatcher must outlive the handler.
  framework::InvokeHandler invoke_handler();

 private:
  framework::AsyncRuntime& runtime_;
  const framework::PermissionTable* permissions_;
  struct Bound {
    SyncBody sync;
    AsyncBody async;
  };
  std::vector<Bound> bodies_;  // by command index
};

// What the window is asked for: the command's name, or "<name>:<value>" for a command granted by what it
// acts on (its scope argument's text). Nothing when that argument is not a text: decoding refuses it.
std::optional<std::string> permission_name(const CommandSpec& spec, const nlohmann::json& args);

// "Command <name> not found": the framework's answer to a name no handler took.
std::string not_found_text(std::string_view name);

// "<name> is not available in this build yet.": the answer of a command with no body bound.
std::string unavailable_text(std::string_view name);

// The answer of a body that threw, or that dropped its Responder without answering.
std::string body_failed_text(std::string_view name, std::string_view what);

}  // namespace vantle::app
