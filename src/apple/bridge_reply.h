#pragma once
// The answer of a helper or script run: the error record a failed run rejects with, and the parser of
// the one JSON answer the program prints ({"ok": true, "data": …} or {"ok": false, "code", "message"}).
// Pure logic: no processes, no files.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vantle::apple {

// code: "failed", "permission", "unavailable" or "not_found"; message: a sentence for the user.
struct BridgeError {
  std::string code;
  std::string message;
  bool operator==(const BridgeError&) const = default;
};

BridgeError bridge_error_failed(std::string message);
BridgeError bridge_error_unavailable(std::string message);

// {"code": …, "message": …}, keys in that order, as compact JSON text.
std::string serialize_bridge_error(const BridgeError& error);

// The helper's data, or its error.
using BridgeResult = std::variant<nlohmann::json, BridgeError>;

// One JSON value, with only tab, line feed, carriage return or space around it, that is an object with a
// boolean `ok`: its data (null when absent) or its error (unknown codes become "failed", a message that
// is not a text becomes ""). Anything else is no answer.
std::optional<BridgeResult> parse_bridge_reply(std::string_view text);

}  // namespace vantle::apple
