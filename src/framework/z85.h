#pragma once
// Z85 (ZeroMQ's base-85 text form): 4 bytes become 5 printable characters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework {

// Encodes `bytes`, whose length must be a multiple of 4; nullopt otherwise.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// Decodes `text`, whose length must be a multiple of 5 and whose characters are all of the Z85
// alphabet; nullopt for anything else (including a group that overflows 32 bits).
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace vantle::framework
