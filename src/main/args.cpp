/*
 * Turns a request's JSON object into typed values by walking the command's specs in order, then
 * serves them to the command body by key. decode_args settles absent and null optional keys
 * itself, hands other values to convert, and stops at the first failure, whose text names what was
 * found and what was expected. Decoded values become Args entries tagged with their kind, and the
 * getters go through find, which checks that tag before the variant is opened. Bad page input
 * therefore comes back as text in DecodeResult, while a getter that does not fit the spec throws.
 */
#include "main/args.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vantle::app {
namespace {

using nlohmann::json;

constexpr std::size_t kShownStringBytes = 32;

// Bare names for the logic_error that find throws; replies to the page use expected_text, which
// adds the article and the ranges.
std::string_view kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::String: return "string";
    case ArgKind::OptString: return "string or null";
    case ArgKind::Boolean: return "boolean";
    case ArgKind::U64: return "unsigned integer";
    case ArgKind::U32: return "unsigned 32-bit integer";
    case ArgKind::Port: return "port";
    case ArgKind::Number: return "number";
    case ArgKind::OptNumber: return "number or null";
    case ArgKind::Json: return "JSON";
    case ArgKind::OptJson: return "JSON or null";
    case ArgKind::OptStringList: return "list of strings or null";
  }
  return "value";
}

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence, so the text stays valid JSON.
std::string shorten(const std::string& s, std::size_t max) {
  if (s.size() <= max) return s;
  // s[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
  // lies inside a character and moves back: with 31 ASCII letters, then "é" (33 bytes) and max 32,
  // s[32] is the second half of "é", so end becomes 31 and the whole letter goes. The ellipsis is
  // added on top of max.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end) + "…";
}

// NaN and infinities are spelled out first because dump() writes them as "null". For finite values
// dump() keeps a decimal part, so 3.0 shows as `3.0` and can't be mistaken for an integer.
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  return json(d).dump();
}

// What was found, as failure texts name it: null, boolean `true`, integer `-1`, floating point `3.5`,
// string "abc", array, object.
std::string found_text(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    case json::value_t::string: return "string \"" + shorten(v.get_ref<const std::string&>(), kShownStringBytes) + "\"";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: return "nothing";
  }
  return "a value";
}

// For a value of the wrong JSON type, as in "invalid type: integer `-1`, expected a string".
std::string wrong_type(const json& v, ArgKind kind) {
  return "invalid type: " + found_text(v) + ", expected " + std::string(expected_text(kind));
}

// For a value of a usable type that is out of range, as in "invalid value: integer `70000`,
// expected a port (0 to 65535)".
std::string wrong_value(const json& v, ArgKind kind) {
  return "invalid value: " + found_text(v) + ", expected " + std::string(expected_text(kind));
}

// Nesting depth of containers in `v` ([] is 1), counted without recursion and stopping once past
// `limit`, so a hostile value can neither overflow the stack here nor be copied later.
std::size_t depth_beyond(const json& v, std::size_t limit) {
  // An explicit stack of containers, each with the depth of its parent. For [[1],2] the root gives
  // 1 and pushes only [1], which gives 2; scalars are not pushed. The pointers stay good because v
  // is not changed meanwhile.
  std::vector<std::pair<const json*, std::size_t>> todo{{&v, 0}};
  std::size_t deepest = 0;
  while (!todo.empty()) {
    // Copied, not bound by reference, since pop_back destroys the element.
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node->is_structured()) continue;
    const std::size_t here = depth + 1;
    if (here > deepest) deepest = here;
    // Past the limit the result is limit + 1, not the true depth, so callers may only compare it
    // with the limit.
    if (deepest > limit) return deepest;
    for (const auto& child : *node)
      if (child.is_structured()) todo.emplace_back(&child, here);
  }
  return deepest;
}

struct Converted {
  Args::Value value;
  std::string reason;  // empty on success
};

// Shared by U64, U32 and Port, which differ only in max. A floating-point value is a wrong type
// even when whole, so 3.0 is refused where 3 is accepted.
Converted unsigned_in_range(const json& v, ArgKind kind, std::uint64_t max) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > max) return {{}, wrong_value(v, kind)};
    return {n, {}};
  }
  if (v.is_number_integer()) {  // nlohmann keeps non-negative integers as unsigned, so this is < 0
    const auto n = v.get<std::int64_t>();
    // The sign is tested first, so the cast can't turn -1 into a huge number. The result is stored
    // as std::uint64_t because that is the alternative u64() reads.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return {{}, wrong_value(v, kind)};
    return {static_cast<std::uint64_t>(n), {}};
  }
  return {{}, wrong_type(v, kind)};
}

// Checks one present value against its kind. The variant alternative chosen here must be the one
// the matching getter in Args opens; a non-empty reason means the value is to be ignored.
Converted convert(const json& v, ArgKind kind) {
  switch (kind) {
    case ArgKind::String:
    case ArgKind::OptString:
      if (v.is_string()) return {v.get<std::string>(), {}};
      return {{}, wrong_type(v, kind)};
    case ArgKind::Boolean:
      if (v.is_boolean()) return {v.get<bool>(), {}};
      return {{}, wrong_type(v, kind)};
    case ArgKind::U64: return unsigned_in_range(v, kind, std::numeric_limits<std::uint64_t>::max());
    case ArgKind::U32: return unsigned_in_range(v, kind, std::numeric_limits<std::uint32_t>::max());
    case ArgKind::Port: return unsigned_in_range(v, kind, 65535);
    case ArgKind::Number:
    case ArgKind::OptNumber: {
      if (!v.is_number()) return {{}, wrong_type(v, kind)};
      // Integers are accepted too and become doubles, so those beyond 2^53 may be rounded.
      const double d = v.get<double>();
      if (!std::isfinite(d)) return {{}, wrong_value(v, kind)};
      return {d, {}};
    }
    case ArgKind::Json:
    case ArgKind::OptJson:
      // Measured before the copy below, because copying a json value recurses once per level.
      if (depth_beyond(v, kMaxJsonDepth) > kMaxJsonDepth)
        return {{},
                "invalid value: JSON nested more than " + std::to_string(kMaxJsonDepth) +
                    " levels deep, expected " + std::string(expected_text(kind)) + " at most " +
                    std::to_string(kMaxJsonDepth) + " levels deep"};
      return {json(v), {}};
    case ArgKind::OptStringList: {
      if (!v.is_array()) return {{}, wrong_type(v, kind)};
      std::vector<std::string> out;
      out.reserve(v.size());
      // One item that is not a string fails the whole list, and the text gives its zero-based
      // index: ["a", 5] fails with "integer `5` at index 1". An empty array is a valid, empty
      // list, distinct from null.
      for (std::size_t i = 0; i < v.size(); ++i) {
        const json& item = v[i];
        if (!item.is_string())
          return {{}, "invalid type: " + found_text(item) + " at index " + std::to_string(i) +
                          ", expected " + std::string(expected_text(kind))};
        out.push_back(item.get<std::string>());
      }
      return {std::move(out), {}};
    }
  }
  // Reached only by a kind without a case above; the non-empty reason makes decoding fail.
  return {{}, "unknown argument kind"};
}

bool may_be_absent(ArgKind kind) {
  return kind == ArgKind::OptString || kind == ArgKind::OptNumber || kind == ArgKind::OptJson ||
         kind == ArgKind::OptStringList;
}

}  // namespace

// The ranges written here must stay in step with the limits convert passes to unsigned_in_range.
std::string_view expected_text(ArgKind kind) {
  switch (kind) {
    case ArgKind::String: return "a string";
    case ArgKind::OptString: return "a string or null";
    case ArgKind::Boolean: return "a boolean";
    case ArgKind::U64: return "an unsigned integer";
    case ArgKind::U32: return "an unsigned 32-bit integer (0 to 4294967295)";
    case ArgKind::Port: return "a port (0 to 65535)";
    case ArgKind::Number: return "a finite number";
    case ArgKind::OptNumber: return "a finite number or null";
    case ArgKind::Json: return "a JSON value";
    case ArgKind::OptJson: return "a JSON value or null";
    case ArgKind::OptStringList: return "a list of strings or null";
  }
  return "a value";
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_arg_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

DecodeResult decode_args(std::string_view command, std::span<const ArgSpec> specs, const json& raw) {
  // Static, so the reference below can bind to it without copying raw or outliving a temporary.
  static const json kNoArgs = json::object();
  const json& object = raw.is_null() ? kNoArgs : raw;
  if (!object.is_object())
    return {std::nullopt, "invalid args for command `" + std::string(command) +
                              "`: expected an object of named arguments, found " + found_text(object)};

  Args args;
  for (const ArgSpec& spec : specs) {
    const auto it = object.find(std::string(spec.key));
    const bool absent = it == object.end();
    // The order matters: `it` may be dereferenced only once absent is known to be false.
    if (absent || it->is_null()) {
      if (may_be_absent(spec.kind)) {
        // Json(nullptr) rather than monostate, because json() opens the json alternative directly,
        // while the other optional getters treat monostate as nothing.
        if (spec.kind == ArgKind::OptJson)
          args.put(spec.key, spec.kind, json(nullptr));
        else
          args.put(spec.key, spec.kind, std::monostate{});
        continue;
      }
      if (absent) return {std::nullopt, missing_key_text(command, spec.key)};
      if (spec.kind == ArgKind::Json) {  // a required JSON value may itself be null
        args.put(spec.key, spec.kind, json(nullptr));
        continue;
      }
    }
    // A null for a required kind other than Json also arrives here and fails as a wrong type,
    // "invalid type: null, expected a string", not as a missing key.
    Converted c = convert(*it, spec.kind);
    if (!c.reason.empty()) return {std::nullopt, invalid_arg_text(command, spec.key, c.reason)};
    args.put(spec.key, spec.kind, std::move(c.value));
  }
  return {std::move(args), {}};
}

// ---- Args -------------------------------------------------------------------------------------

void Args::put(std::string_view key, ArgKind kind, Value value) {
  entries_.push_back(Entry{std::string(key), kind, std::move(value)});
}

// Returns the first entry with this key if its kind is among `kinds`. A known key of another kind
// throws at once, with a different text from an unknown key. After this check the getters'
// std::get calls match what the decoder stored.
const Args::Entry& Args::find(std::string_view key, std::initializer_list<ArgKind> kinds,
                              const char* want) const {
  for (const Entry& e : entries_) {
    if (e.key != key) continue;
    for (ArgKind k : kinds)
      if (k == e.kind) return e;
    throw std::logic_error("argument `" + e.key + "` is " + std::string(kind_name(e.kind)) +
                           ", read as " + want);
  }
  throw std::logic_error("no argument `" + std::string(key) + "` in this command's arguments");
}

// The reference points into entries_, so it must not be kept past this Args or across a later
// put().
const std::string& Args::str(std::string_view key) const {
  return std::get<std::string>(find(key, {ArgKind::String}, "a string").value);
}

// Also takes a required String, so shared code can read either kind; only an optional one can
// yield nothing.
std::optional<std::string> Args::opt_str(std::string_view key) const {
  const Entry& e = find(key, {ArgKind::OptString, ArgKind::String}, "a string or null");
  if (const auto* s = std::get_if<std::string>(&e.value)) return *s;
  return std::nullopt;
}

bool Args::boolean(std::string_view key) const {
  return std::get<bool>(find(key, {ArgKind::Boolean}, "a boolean").value);
}

// All three kinds are stored as std::uint64_t. The range was enforced while decoding, so a Port
// can be narrowed to 16 bits without loss.
std::uint64_t Args::u64(std::string_view key) const {
  return std::get<std::uint64_t>(
      find(key, {ArgKind::U64, ArgKind::U32, ArgKind::Port}, "an unsigned integer").value);
}

double Args::number(std::string_view key) const {
  return std::get<double>(find(key, {ArgKind::Number}, "a number").value);
}

std::optional<double> Args::opt_number(std::string_view key) const {
  const Entry& e = find(key, {ArgKind::OptNumber, ArgKind::Number}, "a number or null");
  if (const auto* d = std::get_if<double>(&e.value)) return *d;
  return std::nullopt;
}

// An absent or null argument gives a JSON null, not an exception, so callers test is_null(). The
// reference lives as long as the entry.
const nlohmann::json& Args::json(std::string_view key) const {
  return std::get<nlohmann::json>(find(key, {ArgKind::Json, ArgKind::OptJson}, "JSON").value);
}

std::optional<std::vector<std::string>> Args::opt_str_list(std::string_view key) const {
  const Entry& e = find(key, {ArgKind::OptStringList}, "a list of strings or null");
  if (const auto* l = std::get_if<std::vector<std::string>>(&e.value)) return *l;
  return std::nullopt;
}

}  // namespace vantle::app
