#pragma once
// Key and dial events read from the bar's status messages, and the forms they take afterwards: the
// "busy-bar-input" payload for the windows and the short description used in log lines.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "busy/protobuf.h"

namespace vantle::busy {

struct BarEvent {
  enum class Kind { Key, Dial };
  Kind kind = Kind::Key;
  std::uint64_t key = 0;  // key events
  bool down = true;       // key events
  int step = -1;          // dial events: +1 or -1

  static BarEvent key_event(std::uint64_t key, bool down) { return {Kind::Key, key, down, -1}; }
  static BarEvent dial_event(int step) { return {Kind::Dial, 0, true, step}; }
  bool operator==(const BarEvent&) const = default;
};

// Every key event (field path 2, 11, 1) and dial event (2, 11, 3) of one binary status message, in
// the order they appear. A malformed part ends the reading; the events before it still count.
std::vector<BarEvent> decode_status_message(Bytes message);

// "key 2 down", "key 0 up", "dial +1", "dial -1".
std::string describe(const BarEvent& event);

// The `BusyBarInput` payload: {kind, key, down, step, seq}.
nlohmann::json input_payload(const BarEvent& event, std::uint64_t seq);

}  // namespace vantle::busy
