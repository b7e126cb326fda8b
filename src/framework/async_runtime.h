#pragma once
// The async runtime: worker threads for asynchronous command bodies and their I/O, and a separate
// blocking pool for work that holds a thread for a long time (a helper run, a script run).

#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

namespace vantle::framework {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(unsigned workers = 0, unsigned blocking = 8);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Run by the worker threads: post command bodies here, and use it for timers and sockets.
  boost::asio::io_context& io() { return io_; }
  // For blocking work; never block a worker thread.
  boost::asio::thread_pool& blocking() { return blocking_; }

  // Stops both pools and joins their threads. Called once at exit; the destructor calls it too.
  void shutdown();

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  boost::asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

}  // namespace vantle::framework
