#pragma once
// Hand encoding of protocol buffer bytes for the tests: the bar's status messages are built from these.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vantle::busy::testing {

using Buf = std::string;  // raw bytes

inline Buf varint(std::uint64_t v) {
  Buf out;
  do {
    std::uint8_t b = v & 0x7f;
    v >>= 7;
    if (v) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (v);
  return out;
}
inline Buf tag(std::uint64_t number, unsigned wire) { return varint(number << 3 | wire); }
inline Buf vfield(std::uint64_t number, std::uint64_t value) { return tag(number, 0) + varint(value); }
inline Buf lfield(std::uint64_t number, const Buf& bytes) { return tag(number, 2) + varint(bytes.size()) + bytes; }
inline Buf cat(std::initializer_list<Buf> parts) {
  Buf out;
  for (const auto& p : parts) out += p;
  return out;
}

// A status message {2: {11: {<events>}}}.
inline Buf status_with(const Buf& events) { return lfield(2, lfield(11, events)); }
inline Buf key_event(std::uint64_t key, std::uint64_t state) { return lfield(1, vfield(1, key) + vfield(2, state)); }
inline Buf dial_event(std::uint64_t direction) { return lfield(3, vfield(1, direction)); }

}  // namespace vantle::busy::testing
