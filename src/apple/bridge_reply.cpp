#include "apple/bridge_reply.h"

#include "apple/json_read.h"

namespace vantle::apple {

BridgeError bridge_error_failed(std::string message) { return {"failed", std::move(message)}; }
BridgeError bridge_error_unavailable(std::string message) { return {"unavailable", std::move(message)}; }

std::string serialize_bridge_error(const BridgeError& error) {
  nlohmann::ordered_json object;
  object["code"] = error.code;
  object["message"] = error.message;
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
bool json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

std::optional<BridgeResult> parse_bridge_reply(std::string_view text) {
  // The JSON reader skips only the four blanks JSON allows; a byte-order mark or a form feed is not one
  // of them, so checking the ends first keeps the rule plain whatever the reader accepts.
  std::size_t begin = 0, end = text.size();
  while (begin < end && json_blank(text[begin])) ++begin;
  while (end > begin && json_blank(text[end - 1])) --end;
  if (begin == end) return std::nullopt;
  // The reader would skip a byte-order mark; no JSON value begins with anything but ASCII.
  if (static_cast<unsigned char>(text[begin]) >= 0x80) return std::nullopt;
  std::optional<nlohmann::json> read = read_json(text.substr(begin, end - begin));
  if (!read || !read->is_object()) return std::nullopt;
  nlohmann::json& value = *read;
  const auto ok = value.find("ok");
  if (ok == value.end() || !ok->is_boolean()) return std::nullopt;
  if (ok->get<bool>()) {
    const auto data = value.find("data");
    if (data == value.end()) return BridgeResult{nlohmann::json(nullptr)};
    return BridgeResult{std::move(*data)};
  }
  BridgeError error{"failed", ""};
  if (const auto code = value.find("code"); code != value.end() && code->is_string()) {
    const auto& text_code = code->get_ref<const std::string&>();
    if (text_code == "not_found" || text_code == "unavailable" || text_code == "permission") error.code = text_code;
  }
  if (const auto message = value.find("message"); message != value.end() && message->is_string())
    error.message = message->get<std::string>();
  return BridgeResult{std::move(error)};
}

}  // namespace vantle::apple
