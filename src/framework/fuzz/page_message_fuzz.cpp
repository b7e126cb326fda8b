// libFuzzer target: any bytes a page could post reach read_page_message; whatever it answers must be
// one of its outcomes, and an accepted request's arguments must write back as script JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/page_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = vantle::framework::read_page_message(text, "0123456789abcdefghij");
  if (message.outcome == vantle::framework::PageMessage::Outcome::Accepted) {
    (void)vantle::framework::to_script_json(message.args);
    if (!message.args.is_object()) __builtin_trap();
  }
  return 0;
}
