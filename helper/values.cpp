/*
 * Converts between the store's values and the JSON the helper speaks, and checks access and text
 * before they are used. Going out, a value that is missing or cannot be expressed becomes JSON
 * null. Coming in, a time that is absent, of the wrong type or out of range becomes an empty
 * optional, so callers do not see an exception for it. The checks return a Failure to pass on, or
 * nothing when the work may go ahead.
 */
#include "values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantle::apple {

namespace {
// In milliseconds either side of the epoch, equal to 100 million days of 86,400,000 each.
constexpr double kLargestDate = 8.64e15;
}

Json millis(std::optional<Millis> instant) {
  // JSON has no infinity or NaN, and llround has no defined result for them.
  if (!instant || !std::isfinite(*instant)) return nullptr;
  return static_cast<std::int64_t>(std::llround(*instant));
}

// The pointer leads into object and holds only while that lives unchanged. A key that holds null
// still gives a pointer, unlike a missing one.
const Json* key(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<Millis> date(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;  // is_number excludes booleans
  const double ms = value->get<double>();
  if (!std::isfinite(ms) || std::fabs(ms) > kLargestDate) return std::nullopt;
  return ms;
}

std::optional<Millis> date(const Json& object, const char* name) { return date(key(object, name)); }

Json text(const std::optional<std::string>& value) {
  if (!value || value->empty()) return nullptr;
  return *value;
}

Json hex(const std::optional<Colour>& colour) {
  if (!colour) return nullptr;
  const double parts[3] = {colour->red, colour->green, colour->blue};
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(parts[i])) return nullptr;
    // Values of 1 and above are settled before the multiplication, so a huge one cannot overflow
    // the conversion to int.
    bytes[i] = parts[i] >= 1 ? 255 : static_cast<int>(std::lround(std::max(parts[i], 0.0) * 255));
  }
  // Seven characters and the closing NUL fill it exactly, as each part is at most 255 and takes
  // two digits.
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
  return std::string(out);
}

std::string access_text(SystemAccess access) {
  switch (access) {
    case SystemAccess::not_determined: return "undetermined";
    case SystemAccess::full: return "granted";
    default: return "denied";  // restricted, denied, and write-only access
  }
}

std::string access(EventStore& store, Kind kind) { return access_text(store.access(kind)); }

std::optional<Failure> require(EventStore& store, Kind kind) {
  // An undetermined state is refused here as well, not just a denied one.
  if (access(store, kind) == "granted") return std::nullopt;
  return Failure{"permission", kind == Kind::reminders
                                   ? "Vantle has not been given access to Reminders."
                                   : "Vantle has not been given access to Calendar."};
}

std::optional<Failure> check_text(TextField field, const std::string& text) {
  const bool title = field == TextField::title;
  if (text.find('\0') != std::string::npos) {
    return failed(title ? "A title cannot hold the NUL character." : "Notes cannot hold the NUL character.");
  }
  // The size is in bytes, so an accented letter in UTF-8 counts as two. A text of exactly the
  // limit passes.
  if (text.size() > (title ? kLongestTitle : kLongestNotes)) {
    return failed(title ? "A title can be at most 4096 bytes." : "Notes can be at most 65536 bytes.");
  }
  return std::nullopt;
}

}  // namespace vantle::apple
