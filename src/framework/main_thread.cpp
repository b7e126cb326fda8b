/*
 * Moves closures onto the default GLib main context: each goes to the heap, runs once through
 * run_closure and is freed by destroy_closure. run_on_main_and_wait builds on post_to_main and
 * blocks its caller until the closure has finished.
 */
#include "framework/main_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <glib.h>

namespace vantle::framework {
namespace {

gboolean run_closure(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (...) {
    // Nothing may escape into the main loop.
  }
  return G_SOURCE_REMOVE;
}

void destroy_closure(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_closure,
                             new std::function<void()>(std::move(fn)), destroy_closure);
}

void post_to_main_later(std::function<void()> fn) {
  // A source of its own rather than g_main_context_invoke, which runs inline on the owning thread.
  GSource* source = g_idle_source_new();
  // Idle sources default to a lower priority, which would let default-priority work overtake fn.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_closure, new std::function<void()>(std::move(fn)), destroy_closure);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void run_on_main_and_wait(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared, as the main thread may still be releasing the mutex when the waiter returns.
  auto done = std::make_shared<Done>();
  post_to_main([fn = std::move(fn), done] {
    // An exception must not skip setting done, or the waiter would block forever.
    try {
      fn();
    } catch (...) {
    }
    std::lock_guard lock(done->m);
    done->done = true;
    done->cv.notify_all();
  });
  std::unique_lock lock(done->m);
  done->cv.wait(lock, [&] { return done->done; });
}

}  // namespace vantle::framework
