#pragma once
// Hands work to the GTK main thread. Threads other than the main one never touch GTK themselves.

#include <functional>

namespace vantle::framework {

// Queues `fn` to run on the main loop's thread and returns at once.
void post_to_main(std::function<void()> fn);

// Queues `fn` for a later turn of the main loop, also when called on the main thread itself, where
// post_to_main would run it at once: whatever the caller still does in this turn (answering the
// request being handled, say) happens before `fn`. Any thread.
void post_to_main_later(std::function<void()> fn);

// Runs `fn` on the main thread and waits for it (runs it directly when already there).
void run_on_main_and_wait(std::function<void()> fn);

}  // namespace vantle::framework
