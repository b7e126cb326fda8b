#include "protocol.h"

namespace vantle::apple {

Failure failed(std::string message) { return {"failed", std::move(message)}; }
Failure not_found(std::string message) { return {"not_found", std::move(message)}; }

Outcome read_input(std::string_view bytes) {
  if (bytes.size() > kLargestRequest) return failed(std::string(texts::too_large));
  // The JSON reader stops at a NUL as at the end of its input; what follows must not slip through.
  if (bytes.find('\0') != std::string_view::npos) return failed(std::string(texts::not_an_object));
  const bool blank = bytes.find_first_not_of("\t\n\r ") == std::string_view::npos;
  if (blank) return Json::object();
  Json parsed = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return failed(std::string(texts::not_an_object));
  return parsed;
}

std::string answer_line(Outcome outcome) {
  Json answer;
  if (auto* data = std::get_if<Json>(&outcome)) {
    answer = Json::object();
    answer["ok"] = true;
    answer["data"] = std::move(*data);
  } else {
    const auto& failure = std::get<Failure>(outcome);
    answer = {{"ok", false}, {"code", failure.code}, {"message", failure.message}};
  }
  std::string line;
  try {
    // Texts read from store files may hold broken UTF-8; they are answered with U+FFFD in place.
    line = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    line = std::string(texts::unwritable_answer);
  }
  line += '\n';
  return line;
}

}  // namespace vantle::apple
