/*
 * Binds two commands to the dispatcher, each turning an error text from its helper into a failure
 * reply. Playing a chime looks up the resource folder on each call.
 */
#include "main/shell_commands.h"

#include <memory>

#include "main/app_paths.h"
#include "main/chime.h"
#include "main/relaunch.h"

namespace vantle::app {

void register_shell_commands(Dispatcher& dispatcher, std::function<void()> request_exit) {
  dispatcher.bind_sync("play_chime", [](const Args& args, const Caller&) {
    PathResult folder = resource_folder();
    if (!folder.ok()) return framework::Reply::failure(folder.error);
    if (auto error = ChimePlayer(folder.path).play(args.str("kind"))) {
      return framework::Reply::failure(*error);
    }
    return framework::Reply::success();
  });

  // Shared ownership keeps the context alive in the bound handler after this function returns.
  auto context = std::make_shared<RelaunchContext>();
  context->request_exit = std::move(request_exit);
  dispatcher.bind_sync("relaunch_fresh", [context](const Args&, const Caller&) {
    return relaunch_fresh(*context);
  });
}

}  // namespace vantle::app
