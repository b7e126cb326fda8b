/*
 * Makes a key from random bytes and compares presented keys with it; a failed source yields no
 * key.
 */
#include "framework/invoke_key.h"

#include <array>
#include <cerrno>

#include <sys/random.h>

#include "framework/z85.h"

namespace vantle::framework {

bool system_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // getrandom may fill only part of the buffer, so each call asks for the rest.
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> make_invoke_key(const RandomSource& source) {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  if (!source || !source(bytes)) return std::nullopt;
  auto text = z85_encode(bytes);
  bytes.fill(0);
  return text;
}

bool invoke_key_matches(std::string_view expected, std::string_view presented) {
  // An empty expected key matches nothing, not even an empty one.
  if (expected.empty() || expected.size() != presented.size()) return false;
  // Differences gather over the full length, with no early exit.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(expected[i] ^ presented[i]);
  return diff == 0;
}

}  // namespace vantle::framework
