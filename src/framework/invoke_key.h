#pragma once
// The invoke key: a per-launch secret that every page request must carry. 16 bytes from the system's
// random source, written as 20 characters of Z85. It lives only in memory and in the pages' runtime.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantle::framework {

inline constexpr std::size_t kInvokeKeyBytes = 16;
inline constexpr std::size_t kInvokeKeyChars = 20;

// Fills the buffer completely and answers true, or answers false when the source failed.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// The kernel's random source (getrandom), retried on interruption.
bool system_random(std::span<std::uint8_t> out);

// A fresh key, or nullopt when the random source failed (the caller must not go on without one).
std::optional<std::string> make_invoke_key(const RandomSource& source = system_random);

// Compares a presented key with the launch's key in time independent of where they differ.
bool invoke_key_matches(std::string_view expected, std::string_view presented);

}  // namespace vantle::framework
