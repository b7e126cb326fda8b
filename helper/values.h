#pragma once
// How values cross the helper's boundary: times, texts, colours and access.

#include "protocol.h"
#include "store.h"

#include <optional>
#include <string>

namespace vantle::apple {

// Whole milliseconds (halves away from zero), or null when there is no instant.
Json millis(std::optional<Millis> instant);

// A request value as an instant: only a JSON number counts (not a boolean, a text or null).
// Numbers beyond the range of a JavaScript date (±8.64e15 ms) count as no instant either.
std::optional<Millis> date(const Json* value);
std::optional<Millis> date(const Json& object, const char* key);

// A text, or null when it is absent or empty.
Json text(const std::optional<std::string>& value);

// "#RRGGBB" in upper case, or null when there is no colour or it cannot be shown in sRGB.
Json hex(const std::optional<Colour>& colour);

// "undetermined", "granted" or "denied".
std::string access_text(SystemAccess access);
std::string access(EventStore& store, Kind kind);

// Fails with code "permission" unless the user has granted access to the kind.
std::optional<Failure> require(EventStore& store, Kind kind);

// Titles and notes as the store keeps them: at most this many bytes, and never a NUL (the store's
// files hold C strings, so a NUL would cut the text short).
inline constexpr std::size_t kLongestTitle = 4096;
inline constexpr std::size_t kLongestNotes = 65536;
enum class TextField { title, notes };
std::optional<Failure> check_text(TextField field, const std::string& text);

// A key of the request, or nullptr when it is absent.
const Json* key(const Json& object, const char* name);

}  // namespace vantle::apple
