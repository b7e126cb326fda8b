#pragma once
// The embedded web page: a table of paths and brotli-compressed bytes, built into the program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantle::framework {

struct Asset {
  std::string_view path;              // "/index.html", "/assets/index-abc.js"
  const std::uint8_t* data = nullptr;  // brotli-compressed bytes
  std::size_t size = 0;                // compressed size
  std::size_t original_size = 0;       // size once decompressed
};

// The asset a request path names. `request_path` is the path of a vantle:// URL (query and fragment
// already removed); "/" and "" name "/index.html". Entries must be sorted by path. A path with "..",
// "//" or a percent sign names nothing.
const Asset* find_asset(std::span<const Asset> table, std::string_view request_path);

// The asset's bytes, or nullopt when they do not decompress to exactly original_size bytes.
std::optional<std::string> decompress_asset(const Asset& asset);

// The content type of a path by its extension ("application/octet-stream" when unknown).
std::string_view mime_type_for(std::string_view path);

}  // namespace vantle::framework
