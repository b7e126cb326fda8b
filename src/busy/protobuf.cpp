#include "busy/protobuf.h"

namespace vantle::busy {

std::optional<std::uint64_t> read_varint(Bytes data, std::size_t& pos) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < 10; ++i) {
    if (pos >= data.size()) return std::nullopt;
    const std::uint8_t byte = data[pos++];
    const unsigned shift = 7 * i;
    if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

namespace {

enum WireType : std::uint64_t { kVarint = 0, kFixed64 = 1, kLength = 2, kFixed32 = 5 };

// Walks the fields of one message, handing varint and length-delimited fields to the visitors.
template <typename OnVarint, typename OnLength>
void scan(Bytes data, OnVarint on_varint, OnLength on_length) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto tag = read_varint(data, pos);
    if (!tag) return;
    const std::uint64_t number = *tag >> 3;
    switch (*tag & 7) {
      case kVarint: {
        const auto value = read_varint(data, pos);
        if (!value) return;
        on_varint(number, *value);
        break;
      }
      case kFixed64:
        if (data.size() - pos < 8) return;
        pos += 8;
        break;
      case kFixed32:
        if (data.size() - pos < 4) return;
        pos += 4;
        break;
      case kLength: {
        const auto length = read_varint(data, pos);
        if (!length || *length > data.size() - pos) return;
        on_length(number, data.subspan(pos, static_cast<std::size_t>(*length)));
        pos += static_cast<std::size_t>(*length);
        break;
      }
      default:  // groups (3, 4) and the unused wire types 6 and 7
        return;
    }
  }
}

}  // namespace

std::vector<LengthField> protobuf_fields(Bytes data) {
  std::vector<LengthField> out;
  scan(
      data, [](std::uint64_t, std::uint64_t) {},
      [&](std::uint64_t number, Bytes bytes) { out.push_back({number, bytes}); });
  return out;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> varint_fields(Bytes data) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  scan(
      data, [&](std::uint64_t number, std::uint64_t value) { out.emplace_back(number, value); },
      [](std::uint64_t, Bytes) {});
  return out;
}

}  // namespace vantle::busy
