#pragma once
// The host's own shell commands: `play_chime` and `relaunch_fresh`.

#include <functional>

#include "main/dispatcher.h"

namespace vantle::app {

// Binds both bodies. `request_exit` asks the app to end with exit code 0 after the current event
// (the relaunch reply goes out first); it is called only once the relauncher runs.
void register_shell_commands(Dispatcher& dispatcher, std::function<void()> request_exit);

}  // namespace vantle::app
