/*
 * Starts the worker threads, all running one io_context, and winds them down in shutdown() before
 * the blocking pool.
 */
#include "framework/async_runtime.h"

#include <algorithm>

namespace vantle::framework {

AsyncRuntime::AsyncRuntime(unsigned workers, unsigned blocking)
    : guard_(boost::asio::make_work_guard(io_)), blocking_(std::max(1u, blocking)) {
  // hardware_concurrency() may answer 0 when unknown; two workers is the floor.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    workers_.emplace_back([this] {
      for (;;) {
        try {
          // While guard_ holds work, an idle run() blocks instead of returning and ending the
          // worker.
          io_.run();
          return;
        } catch (...) {
          // A body that threw must not take the worker down; keep serving.
        }
      }
    });
  }
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  io_.stop();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace vantle::framework
