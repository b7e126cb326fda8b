#pragma once
// The host's own shell commands: `play_chime` and `relaunch_fresh`.

#include <functional>

#include "main/dispatcher.h"

namespace vantle::app {

// Binds both bodies. `request_exit` ends the app with exit code 0; it is called only once the
// relauncher runs, and on a later turn of the main loop, so the relaunch reply goes out first.
void register_shell_commands(Dispatcher& dispatcher, std::function<void()> request_exit);

}  // namespace vantle::app
