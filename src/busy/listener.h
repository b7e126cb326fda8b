#pragma once
// The status-stream listener: one thread per `busy_bar_listen`, connected to the bar's WebSocket,
// turning every key and dial event into a numbered "busy-bar-input" event for the windows. A newer
// listen retires the older thread through the generation counter.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "busy/press_ledger.h"
#include "diag/log.h"

namespace vantle::busy {

inline constexpr std::string_view kStatusStreamPath = "/api/status/ws";
inline constexpr std::string_view kEnableMessage = R"({"enable":true})";
inline constexpr std::string_view kInputEvent = "busy-bar-input";

struct ListenerTimings {
  std::chrono::milliseconds read_timeout{2000};   // one turn's wait for a message
  std::chrono::milliseconds write_timeout{2000};  // the first message and each ping
  std::chrono::milliseconds ping_every{5000};
  std::chrono::milliseconds silence_limit{15000};
  std::chrono::milliseconds wait_step{500};
  int wait_steps_after_error = 10;    // 5 s
  int wait_steps_after_silence = 1;   // 0.5 s
  std::chrono::milliseconds connect_limit{5000};  // TCP connection and opening handshake together
  LedgerTimings ledger;
};

// What the listener reaches outside itself.
struct ListenerHooks {
  // Sends a host event to every window (the framework's Emitter).
  std::function<void(const std::string& event, const nlohmann::json& payload)> emit;
  // True while this copy owns the bar or no live copy does.
  std::function<bool()> may_drive = [] { return true; };
  // The diagnostics log.
  std::function<void(diag::LogLevel, const std::string&)> log = [](diag::LogLevel level, const std::string& text) {
    diag::write_log(level, text);
  };
  // The main window's state, none when there is no main window.
  std::function<std::optional<WindowState>()> main_window = [] { return std::nullopt; };
  // Switches the "listening" activity on or off (keeps the app from being put to sleep).
  std::function<void(bool)> set_listening = [](bool) {};
};

// The host to listen to: the address trimmed, trailing "/" removed, and what follows "http://";
// none for anything that is not an http address.
std::optional<std::string> listen_host(const std::optional<std::string>& address);

class StatusListener {
 public:
  explicit StatusListener(ListenerHooks hooks, ListenerTimings timings = {});
  ~StatusListener();  // retires every listener thread and waits for it
  StatusListener(const StatusListener&) = delete;
  StatusListener& operator=(const StatusListener&) = delete;

  // The `busy_bar_listen` body.
  void listen(const std::optional<std::string>& address);
  // The `busy_bar_handled` body.
  void handled(std::uint64_t seq, std::string_view outcome);

  std::uint64_t generation() const { return generation_.load(); }
  PressLedger& ledger() { return ledger_; }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void run(std::string host, std::uint64_t generation);
  void forward(const std::string& binary);
  void sweep();
  void log(diag::LogLevel level, const std::string& text) const;

  ListenerHooks hooks_;
  ListenerTimings timings_;
  PressLedger ledger_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::uint64_t> seq_{0};
  std::mutex workers_lock_;
  std::vector<Worker> workers_;
};

}  // namespace vantle::busy
