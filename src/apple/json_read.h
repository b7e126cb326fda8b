#pragma once
// Reads one JSON text into a value, as nlohmann's own parser would, at a small part of its cost on
// long strings: an answer of tens of megabytes is mostly text, which nlohmann's reader takes a
// character at a time. What this reader does not take on itself (a fraction or an exponent, nesting
// deeper than it walks, anything that is not JSON) goes to nlohmann's parser, so the value and the
// verdict are always that parser's. Pure logic: no processes, no files.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantle::apple {

// The value of `text` (JSON and nothing else but the blanks JSON allows around it), or none when
// it is not JSON.
std::optional<nlohmann::json> read_json(std::string_view text);

}  // namespace vantle::apple
