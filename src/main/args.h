#pragma once
// Command arguments: the kinds a host command's argument can have, the decoder that turns the page's
// JSON object into typed values, and `Args`, what a command body reads them from.
//
// Pure logic: no GTK, no threads, no clock. The dispatcher and the fuzz target drive it directly.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantle::app {

enum class ArgKind {
  String,         // a JSON string; absent or null is an error
  OptString,      // a string, or absent / null
  Boolean,        // true or false
  U64,            // a non-negative integer that fits in 64 bits
  U32,            // as U64, at most 4,294,967,295
  Port,           // as U64, at most 65,535
  Number,         // any finite JSON number, kept as a double
  OptNumber,      // a number, or absent / null
  Json,           // any JSON value, null included; absent is an error
  OptJson,        // any JSON value; absent decodes as null
  OptStringList,  // an array of strings, or absent / null
};

// One argument of a command: its camelCase key as the page sends it, and its kind.
struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// Deepest nesting accepted inside a JSON argument; deeper values are refused rather than copied.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Decoded arguments of one request, read by key in the body. Only the keys of the command's row in
// the table can be read; asking for another key, or with the getter of another kind, is a programming
// error and throws std::logic_error (the dispatcher turns that into a failure reply).
class Args {
 public:
  using Value = std::variant<std::monostate, std::string, bool, std::uint64_t, double, nlohmann::json,
                             std::vector<std::string>>;

  Args() = default;

  const std::string& str(std::string_view key) const;                  // string
  std::optional<std::string> opt_str(std::string_view key) const;      // string or null
  bool boolean(std::string_view key) const;                            // boolean
  std::uint64_t u64(std::string_view key) const;                       // unsigned integer / u32 / port
  double number(std::string_view key) const;                           // number
  std::optional<double> opt_number(std::string_view key) const;        // number or null
  const nlohmann::json& json(std::string_view key) const;              // JSON or null (null when absent)
  std::optional<std::vector<std::string>> opt_str_list(std::string_view key) const;

  // Used by the decoder (and by tests that build arguments by hand).
  void put(std::string_view key, ArgKind kind, Value value);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    ArgKind kind;
    Value value;
  };
  const Entry& find(std::string_view key, std::initializer_list<ArgKind> kinds, const char* want) const;
  std::vector<Entry> entries_;
};

// Either decoded arguments or the failure text the request is answered with.
struct DecodeResult {
  std::optional<Args> args;
  std::string error;  // set when args is empty

  bool ok() const { return args.has_value(); }
};

// Decodes `raw` (the request's arguments: an object, or null for none) for the command `command`
// whose arguments are `specs`, in order; the first argument that fails ends decoding with its text:
//   "command <name> missing required key <key>"
//   "invalid args `<key>` for command `<name>`: <reason>"
// Keys that are not in `specs` are ignored.
DecodeResult decode_args(std::string_view command, std::span<const ArgSpec> specs,
                         const nlohmann::json& raw);

// The failure texts, for the decoder and for tests.
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_arg_text(std::string_view command, std::string_view key, std::string_view reason);

// How a kind is named in failure texts ("a string", "a port (0 to 65535)", ...).
std::string_view expected_text(ArgKind kind);

}  // namespace vantle::app
