#include "framework/assets.h"

#include <algorithm>
#include <array>
#include <utility>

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
  if (it == table.end() || it->path != request_path) return nullptr;
  return &*it;
}

std::optional<std::string> decompress_asset(const Asset& asset) {
  std::string out(asset.original_size, '\0');
  std::size_t decoded = out.size();
  if (asset.original_size == 0 && asset.size == 0) return out;
  const auto result = BrotliDecoderDecompress(asset.size, asset.data, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.original_size) return std::nullopt;
  return out;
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
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return "application/octet-stream";
  const auto ext = path.substr(dot);
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace vantle::framework
