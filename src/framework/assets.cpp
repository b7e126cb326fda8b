/*
 * Finds embedded files by path, unpacks their brotli bytes and names their content type. Both ways
 * of unpacking, into a string or into separately mapped pages, go through one helper that accepts
 * a result only when it fills the declared size exactly. A failed lookup or unpacking answers null
 * or nullopt, so callers must test before use.
 */
#include "framework/assets.h"

#include <algorithm>
#include <array>
#include <utility>

#include <sys/mman.h>

#include <brotli/decode.h>

namespace vantle::framework {

const Asset* find_asset(std::span<const Asset> table, std::string_view request_path) {
  if (request_path.empty() || request_path == "/") request_path = "/index.html";
  if (request_path.front() != '/') return nullptr;
  if (request_path.find("..") != std::string_view::npos || request_path.find("//") != std::string_view::npos ||
      request_path.find('%') != std::string_view::npos)
    return nullptr;
  const auto it = std::lower_bound(table.begin(), table.end(), request_path,
                                   [](const Asset& a, std::string_view p) { return a.path < p; });
  // The search answers the first entry not below the path, which may be another file: with "/a.js"
  // and "/c.js" in the table, "/b.js" lands on "/c.js" and must be turned down here.
  if (it == table.end() || it->path != request_path) return nullptr;
  return &*it;
}

namespace {

// Decompresses into `out`, which holds original_size bytes; false unless it fills them exactly.
bool decompress_into(const Asset& asset, std::uint8_t* out) {
  if (asset.original_size == 0 && asset.size == 0) return true;
  // Goes in as the room in the buffer and comes back as the bytes written, so output that ends
  // short is caught by the comparison below.
  std::size_t decoded = asset.original_size;
  const auto result = BrotliDecoderDecompress(asset.size, asset.data, &decoded, out);
  return result == BROTLI_DECODER_RESULT_SUCCESS && decoded == asset.original_size;
}

}  // namespace

std::optional<std::string> decompress_asset(const Asset& asset) {
  std::string out(asset.original_size, '\0');
  if (!decompress_into(asset, reinterpret_cast<std::uint8_t*>(out.data()))) return std::nullopt;
  return out;
}

std::unique_ptr<MappedAsset> MappedAsset::decompress(const Asset& asset) {
  if (asset.original_size == 0) {
    // mmap refuses a length of zero, so an empty asset gets no mapping; this byte only gives the
    // decoder a valid address.
    std::uint8_t none = 0;
    return decompress_into(asset, &none) ? std::unique_ptr<MappedAsset>(new MappedAsset(nullptr, 0)) : nullptr;
  }
  void* start = mmap(nullptr, asset.original_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  if (!decompress_into(asset, static_cast<std::uint8_t*>(start))) {
    munmap(start, asset.original_size);
    return nullptr;
  }
  return std::unique_ptr<MappedAsset>(new MappedAsset(start, asset.original_size));
}

MappedAsset::~MappedAsset() {
  if (start_) munmap(start_, size_);
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wav", "audio/wav"},
      {".txt", "text/plain"},
  }};
  const auto dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in "/v1.2/readme", which has
  // no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return "application/octet-stream";
  const auto ext = path.substr(dot);
  // The match is case-sensitive: ".PNG" gets the default type.
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace vantle::framework
