#pragma once
// A small protocol buffer reader: just enough to walk the bar's status messages. It never reads past
// the data it is given; a malformed part ends the scan and keeps what was found before it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vantle::busy {

using Bytes = std::span<const std::uint8_t>;

// A base-128 varint at `pos`; advances `pos` past it. None when it does not end within the data or
// runs longer than 10 bytes. Bits beyond 64 are dropped.
std::optional<std::uint64_t> read_varint(Bytes data, std::size_t& pos);

// One length-delimited field: its number and its bytes (a view into the scanned data).
struct LengthField {
  std::uint64_t number;
  Bytes bytes;
};

// The length-delimited fields of a message, in order. Varint and fixed-size fields are skipped;
// a group or invalid wire type, a bad varint, a length running past the end, or the end of the data
// stops the scan.
std::vector<LengthField> protobuf_fields(Bytes data);

// The (field number, value) pairs of a message's varint fields, scanned the same way.
std::vector<std::pair<std::uint64_t, std::uint64_t>> varint_fields(Bytes data);

}  // namespace vantle::busy
