#pragma once
// Hands work to the GTK main thread. Threads other than the main one never touch GTK themselves.

#include <functional>

namespace vantle::framework {

// Queues `fn` to run on the main loop's thread and returns at once.
void post_to_main(std::function<void()> fn);

// Runs `fn` on the main thread and waits for it (runs it directly when already there).
void run_on_main_and_wait(std::function<void()> fn);

}  // namespace vantle::framework
