#pragma once
// The embedded web page: a table of paths and brotli-compressed bytes, built into the program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <memory>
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

// An asset's bytes for one response, in pages mapped for them alone and given back to the system when
// this goes: WebKit reads a response once and lets it go, and the page's script (over a megabyte) then
// leaves no hole in the C heap that stays the app's for as long as it runs.
class MappedAsset {
 public:
  // Null when the bytes do not decompress to exactly original_size bytes or no memory could be had.
  static std::unique_ptr<MappedAsset> decompress(const Asset& asset);
  ~MappedAsset();
  MappedAsset(const MappedAsset&) = delete;
  MappedAsset& operator=(const MappedAsset&) = delete;

  std::string_view bytes() const { return {static_cast<const char*>(start_), size_}; }

 private:
  MappedAsset(void* start, std::size_t size) : start_(start), size_(size) {}
  void* start_;  // null for an empty asset
  std::size_t size_;
};

// The content type of a path by its extension ("application/octet-stream" when unknown).
std::string_view mime_type_for(std::string_view path);

}  // namespace vantle::framework
