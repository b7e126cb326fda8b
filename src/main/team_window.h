#pragma once
// Team windows: one small window per team space ("team-<id>" on "index.html#team=<id>"), opened by
// `open_team_window` and kept above other windows by `team_window_on_top` from its own page.

#include "main/dispatcher.h"

namespace vantle::app {

// Binds `open_team_window` and `team_window_on_top`. Both run on the main thread.
void register_team_window_commands(Dispatcher& dispatcher);

}  // namespace vantle::app
