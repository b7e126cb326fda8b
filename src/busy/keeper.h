#pragma once
// The display keeper: repeats the page's last drawing on its own, so the bar keeps showing it, for as
// long as the page leaves a drawing in the keep slot and no other running copy owns the bar.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace vantle::busy {

// A drawing to repeat; always sent with POST.
struct KeepRequest {
  std::string url;
  std::optional<std::string> token;
  nlohmann::json body;
  bool operator==(const KeepRequest&) const = default;
};

// What `busy_bar_keep` puts in the slot: a request when both url and body are given, else nothing.
std::optional<KeepRequest> keep_request_from(const std::optional<std::string>& url,
                                             const std::optional<std::string>& token, const nlohmann::json& body);

inline constexpr std::chrono::milliseconds kKeepPeriod{15'000};

class Keeper {
 public:
  // Sends one request and returns when it has finished (its outcome does not matter).
  using Send = std::function<void(const KeepRequest&)>;
  // True while this copy owns the bar or no live copy does.
  using MayDrive = std::function<bool()>;

  Keeper(Send send, MayDrive may_drive, std::chrono::milliseconds period = kKeepPeriod);
  ~Keeper();  // stops the thread and waits for it (the app's keeper lives until the process ends)
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  // Fills or empties the slot; the first call also starts the keeper thread.
  void keep(std::optional<KeepRequest> request);
  std::optional<KeepRequest> kept() const;

 private:
  void run();

  Send send_;
  MayDrive may_drive_;
  std::chrono::milliseconds period_;

  mutable std::mutex lock_keep_slot_;
  std::optional<KeepRequest> slot_;

  std::once_flag started_;
  std::mutex stop_lock_;
  std::condition_variable stop_changed_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantle::busy
