#pragma once
// The wire of one run: the answer shapes, the failure value and the reading of standard input.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace vantle::apple {

using Json = nlohmann::json;

struct Failure {
  std::string code;  // "failed", "not_found" or "permission"
  std::string message;
};

Failure failed(std::string message);
Failure not_found(std::string message);

// A command's result: its data, or the failure to answer.
using Outcome = std::variant<Json, Failure>;

namespace texts {
inline constexpr std::string_view usage = "Usage: vantle-apple <command>, JSON arguments on stdin.";
inline constexpr std::string_view not_an_object = "The request was not a JSON object.";
inline constexpr std::string_view unwritable_answer =
    R"({"ok":false,"code":"failed","message":"The answer could not be written as JSON."})";
}  // namespace texts

// Turns the bytes read from standard input into the request object: nothing or only blanks give
// the empty object; anything but one JSON object is a failure.
Outcome read_input(std::string_view bytes);

// The answer line for an outcome, ending in one line feed.
std::string answer_line(const Outcome& outcome);

}  // namespace vantle::apple
