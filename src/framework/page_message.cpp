/*
 * Turns the text a page posted into a PageMessage, checking size, nesting, syntax, key, callback
 * ids, command and arguments in that order. A text that fails before it is known to be an object
 * goes to unreadable, which looks for callback ids at its raw start; a later failure keeps the ids
 * read from the object. to_script_json goes the other way, from a value to text for a script.
 */
#include "framework/page_message.h"

#include <cmath>

#include "framework/invoke_key.h"

namespace vantle::framework {
namespace {

// JavaScript integers above 2^53 are not exact; callback ids never go there.
constexpr std::uint64_t kMaxCallbackId = (std::uint64_t{1} << 53);

// In parsed text, whole numbers from 0 to 2^53 count; a string, a negative number or a fraction
// such as 3.0 gives nullopt, just like a missing key.
std::optional<std::uint64_t> callback_id(const nlohmann::json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v <= kMaxCallbackId) return v;
  } else if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

}  // namespace

// Runs before the parse, so depth is bounded before a tree is built. With a limit of 2, "[[1]]"
// passes and "[[[" stops at its third bracket. Whether brackets pair up is left to the parser.
bool json_depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

namespace {

// The runtime writes {"ok":<id>,"err":<id>,... first; a request too big or too deep to read is still
// answered through those ids when they are there.
std::optional<std::uint64_t> leading_number(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // Sixteen digits stay below 10^16, so the value cannot overflow 64 bits.
  while (digits < text.size() && digits < 16 && text[digits] >= '0' && text[digits] <= '9')
    value = value * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

PageMessage unreadable(std::string_view text, std::string error) {
  PageMessage out;
  out.error = std::move(error);
  auto ok = leading_number(text, "{\"ok\":");
  auto err = ok ? leading_number(text, ",\"err\":") : std::nullopt;
  // Both ids or neither: with one missing, the outcome stays Unreadable.
  if (ok && err) {
    out.outcome = PageMessage::Outcome::BadRequest;
    out.ok_callback = ok;
    out.err_callback = err;
  }
  return out;
}

}  // namespace

PageMessage read_page_message(std::string_view text, std::string_view invoke_key) {
  PageMessage out;
  if (text.size() > kMaxMessageBytes) return unreadable(text, "request too large");
  if (!json_depth_within(text, kMaxJsonDepth)) return unreadable(text, "request nested too deeply");
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Text the parser refuses (a lone surrogate escape, say) is answered like any unreadable request.
  if (message.is_discarded()) return unreadable(text, "request is not valid JSON");
  if (!message.is_object()) return unreadable(text, "request is not a JSON object");
  // Read ahead of the key check so that a refusal for a bad key can still be answered.
  out.ok_callback = callback_id(message, "ok");
  out.err_callback = callback_id(message, "err");

  const auto key = message.find("key");
  if (key == message.end() || !key->is_string() || !invoke_key_matches(invoke_key, key->get_ref<const std::string&>())) {
    out.outcome = PageMessage::Outcome::BadKey;
    out.error = std::string(kBadKeyText);
    return out;
  }
  // The key has matched from here on, so the early returns below report BadRequest until the last
  // step sets Accepted.
  out.outcome = PageMessage::Outcome::BadRequest;
  if (!out.ok_callback || !out.err_callback) {
    out.error = "invalid request: callback ids missing";
    return out;
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    out.error = "invalid request: the command name must be a string";
    return out;
  }
  const auto args = message.find("args");
  if (args != message.end() && !args->is_null() && !args->is_object()) {
    out.error = "invalid request: the arguments must be an object";
    return out;
  }
  out.command = cmd->get<std::string>();
  // Missing or null arguments leave the default empty object in place, so a command finds an
  // object either way.
  if (args != message.end() && args->is_object()) out.args = std::move(*args);
  out.outcome = PageMessage::Outcome::Accepted;
  return out;
}

std::string to_script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantle::framework
