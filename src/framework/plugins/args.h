#pragma once
// Reading a plug-in command's arguments, with the same failure texts as the app's own commands.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantle::framework::plugin_args {

// Thrown by the readers; the framework answers the request with its text.
struct ArgError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline const nlohmann::json& need(const nlohmann::json& args, std::string_view command, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null())
    throw ArgError("command " + std::string(command) + " missing required key " + key);
  return *it;
}

inline std::string string(const nlohmann::json& args, std::string_view command, const char* key) {
  const auto& v = need(args, command, key);
  if (!v.is_string())
    throw ArgError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                   "`: invalid type: " + v.type_name() + ", expected a string");
  return v.get<std::string>();
}

inline double number(const nlohmann::json& args, std::string_view command, const char* key) {
  const auto& v = need(args, command, key);
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    throw ArgError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                   "`: invalid type: " + v.type_name() + ", expected a number");
  return v.get<double>();
}

// A number within [lo, hi], rounded to an int.
inline int whole(const nlohmann::json& args, std::string_view command, const char* key, double lo, double hi) {
  const double v = number(args, command, key);
  if (v < lo || v > hi)
    throw ArgError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                   "`: " + std::to_string(v) + " is out of range");
  return static_cast<int>(std::lround(v));
}

}  // namespace vantle::framework::plugin_args
