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
inline constexpr std::string_view too_large = "The request is larger than 1 MB, so it was not read.";
inline constexpr std::string_view unwritable_answer =
    R"({"ok":false,"code":"failed","message":"The answer could not be written as JSON."})";
}  // namespace texts

// The largest request read: a request carries one reminder or event, whose texts are capped far
// below this. Standard input is read up to one byte past it and no further.
inline constexpr std::size_t kLargestRequest = 1024 * 1024;

// Turns the bytes read from standard input into the request object: nothing or only blanks give
// the empty object; more than the largest request, or anything but one JSON object (a NUL byte
// included: no JSON text holds one), is a failure.
Outcome read_input(std::string_view bytes);

// The answer line for an outcome, ending in one line feed. The outcome is taken, not copied: an
// answer may hold tens of thousands of records.
std::string answer_line(Outcome outcome);

}  // namespace vantle::apple
