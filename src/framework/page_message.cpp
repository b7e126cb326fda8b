#include "framework/page_message.h"

#include <cmath>

#include "framework/invoke_key.h"

namespace vantle::framework {
namespace {

// JavaScript integers above 2^53 are not exact; callback ids never go there.
constexpr std::uint64_t kMaxCallbackId = (std::uint64_t{1} << 53);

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

PageMessage read_page_message(std::string_view text, std::string_view invoke_key) {
  PageMessage out;
  if (text.size() > kMaxMessageBytes) {
    out.error = "request too large";
    return out;
  }
  if (!json_depth_within(text, kMaxJsonDepth)) {
    out.error = "request nested too deeply";
    return out;
  }
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) {
    out.error = "request is not a JSON object";
    return out;
  }
  out.ok_callback = callback_id(message, "ok");
  out.err_callback = callback_id(message, "err");

  const auto key = message.find("key");
  if (key == message.end() || !key->is_string() || !invoke_key_matches(invoke_key, key->get_ref<const std::string&>())) {
    out.outcome = PageMessage::Outcome::BadKey;
    out.error = std::string(kBadKeyText);
    return out;
  }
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
  if (args != message.end() && args->is_object()) out.args = std::move(*args);
  out.outcome = PageMessage::Outcome::Accepted;
  return out;
}

std::string to_script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantle::framework
