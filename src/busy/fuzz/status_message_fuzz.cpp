// libFuzzer target for the bar's status-message reader: any bytes must decode without a crash and
// without a read outside the buffer (AddressSanitizer watches the reads).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "busy/bar_input.h"
#include "busy/protobuf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A heap copy of exactly `size` bytes, so a read one past the end lands in a redzone.
  std::vector<std::uint8_t> copy(data, data + size);
  const vantle::busy::Bytes bytes(copy.data(), copy.size());

  for (const auto& field : vantle::busy::protobuf_fields(bytes)) {
    const auto* begin = field.bytes.data();
    if (field.bytes.size() > 0 && (begin < copy.data() || begin + field.bytes.size() > copy.data() + copy.size()))
      std::abort();  // a field's view must lie inside the data
  }
  (void)vantle::busy::varint_fields(bytes);

  for (const auto& event : vantle::busy::decode_status_message(bytes)) {
    if (event.kind == vantle::busy::BarEvent::Kind::Dial && event.step != 1 && event.step != -1) std::abort();
    (void)vantle::busy::describe(event);
    (void)vantle::busy::input_payload(event, 1).dump();
  }
  return 0;
}
