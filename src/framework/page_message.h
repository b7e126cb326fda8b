#pragma once
// Reading one message that a page's runtime posted: {cmd, args, ok, err, key}. Pure: no GTK here.
// Whatever the page sends — wrong types, huge numbers, deep nesting, missing keys — ends in one of the
// outcomes below, never in an exception.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantle::framework {

inline constexpr std::size_t kMaxMessageBytes = 32u * 1024u * 1024u;
inline constexpr int kMaxJsonDepth = 128;

struct PageMessage {
  enum class Outcome {
    Accepted,   // key matched and the request is well formed: dispatch it
    Unreadable, // not a JSON object we can read, and no leading callback ids: there is no one to answer
    BadKey,     // key missing or wrong: refused before dispatch (answered when callback ids are known)
    BadRequest, // key matched but the request is malformed, or it cannot be read at all (too large,
                // too deep, not JSON) but leads with its callback ids: answered with `error`
  };
  Outcome outcome = Outcome::Unreadable;
  std::string error;
  std::optional<std::uint64_t> ok_callback;
  std::optional<std::uint64_t> err_callback;
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

inline constexpr std::string_view kBadKeyText = "request refused: missing or wrong invoke key";

// True when `text` nests arrays and objects no deeper than `max_depth` (strings are skipped).
bool json_depth_within(std::string_view text, int max_depth);

// Reads one posted message and checks its key against the launch's key.
PageMessage read_page_message(std::string_view text, std::string_view invoke_key);

// Writes JSON for a page script: ASCII only (so no line separators can break the script) and
// invalid UTF-8 replaced rather than thrown on.
std::string to_script_json(const nlohmann::json& value);

}  // namespace vantle::framework
