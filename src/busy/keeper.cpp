/*
 * Repeats the latest drawing from one background thread. Callers only replace the slot; the thread
 * copies it once per period and sends it if driving is allowed. The slot and the stop flag have
 * separate mutexes.
 */
#include "busy/keeper.h"

namespace vantle::busy {

std::optional<KeepRequest> keep_request_from(const std::optional<std::string>& url,
                                             const std::optional<std::string>& token, const nlohmann::json& body) {
  if (!url || body.is_null()) return std::nullopt;
  return KeepRequest{*url, token, body};
}

Keeper::Keeper(Send send, MayDrive may_drive, std::chrono::milliseconds period)
    : send_(std::move(send)), may_drive_(std::move(may_drive)), period_(period) {}

Keeper::~Keeper() {
  {
    std::lock_guard lock(stop_lock_);
    stopping_ = true;
  }
  stop_changed_.notify_all();
  // Waits for a send in progress, so destruction can take as long as that request.
  if (thread_.joinable()) thread_.join();
}

void Keeper::keep(std::optional<KeepRequest> request) {
  {
    std::lock_guard lock(lock_keep_slot_);
    slot_ = std::move(request);
  }
  std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
}

std::optional<KeepRequest> Keeper::kept() const {
  std::lock_guard lock(lock_keep_slot_);
  return slot_;
}

void Keeper::run() {
  for (;;) {
    {
      std::unique_lock lock(stop_lock_);
      // Only a stop returns true; a timeout goes on, so the first send comes a full period after
      // the start.
      if (stop_changed_.wait_for(lock, period_, [this] { return stopping_; })) return;
    }
    const auto request = kept();  // a copy: the lock is never held across a request
    if (!request) continue;
    if (!may_drive_()) continue;
    send_(*request);
  }
}

}  // namespace vantle::busy
