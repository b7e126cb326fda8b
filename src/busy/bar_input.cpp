/*
 * Unpacks a status message level by level until it reaches key and dial events, then turns a
 * single event into log text or a JSON payload. Decoding keeps no state between calls, so messages
 * can be read independently. Both output forms test the event's kind first, since the fields of
 * the other kind hold only filler values.
 */
#include "busy/bar_input.h"

#include <optional>

namespace vantle::busy {

namespace {

constexpr std::uint64_t kStatusField = 2;
constexpr std::uint64_t kInputField = 11;
constexpr std::uint64_t kKeyField = 1;
constexpr std::uint64_t kDialField = 3;
constexpr std::uint64_t kDialForward = 2;

// The first value of a varint field, or none.
std::optional<std::uint64_t> first(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& fields,
                                   std::uint64_t number) {
  for (const auto& [n, v] : fields)
    if (n == number) return v;
  return std::nullopt;
}

}  // namespace

std::vector<BarEvent> decode_status_message(Bytes message) {
  std::vector<BarEvent> events;
  for (const auto& status : protobuf_fields(message)) {
    if (status.number != kStatusField) continue;
    for (const auto& input : protobuf_fields(status.bytes)) {
      if (input.number != kInputField) continue;
      for (const auto& event : protobuf_fields(input.bytes)) {
        if (event.number == kKeyField) {
          const auto fields = varint_fields(event.bytes);
          // Protobuf writers may leave out zero values, so an absent field reads as 0: an empty
          // key event becomes key 0, down.
          const auto state = first(fields, 2).value_or(0);
          events.push_back(BarEvent::key_event(first(fields, 1).value_or(0), state == 0));
        } else if (event.number == kDialField) {
          const auto fields = varint_fields(event.bytes);
          // Any value but 2 steps back, and so does a missing field, because an empty optional
          // never equals 2.
          events.push_back(BarEvent::dial_event(first(fields, 1) == kDialForward ? 1 : -1));
        }
      }
    }
  }
  return events;
}

std::string describe(const BarEvent& event) {
  if (event.kind == BarEvent::Kind::Key)
    return "key " + std::to_string(event.key) + (event.down ? " down" : " up");
  return event.step > 0 ? "dial +1" : "dial -1";
}

nlohmann::json input_payload(const BarEvent& event, std::uint64_t seq) {
  nlohmann::json p = nlohmann::json::object();
  const bool key = event.kind == BarEvent::Kind::Key;
  p["kind"] = key ? "key" : "dial";
  // Fields of the other kind are null, not left out, so the payload has the same names for both
  // kinds.
  p["key"] = key ? nlohmann::json(event.key) : nlohmann::json(nullptr);
  p["down"] = key ? nlohmann::json(event.down) : nlohmann::json(nullptr);
  p["step"] = key ? nlohmann::json(nullptr) : nlohmann::json(event.step);
  p["seq"] = seq;
  return p;
}

}  // namespace vantle::busy
