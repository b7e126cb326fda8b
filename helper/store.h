#pragma once
// The event store the helper reads and writes: reminder lists and event calendars, the reminders
// and events in them, and the user's access decisions. One interface, two homes: iCalendar files
// on disk (the program) and plain memory (the fuzzer and pure tests).

#include <optional>
#include <string>
#include <vector>

namespace vantle::apple {

// Instants are milliseconds since 1970 UTC; a fraction is kept until the store writes them.
using Millis = double;

enum class Kind { reminders, calendar };

// What the store records about a kind, before it is boiled down to the three access texts.
enum class SystemAccess { not_determined, full, write_only, restricted, denied };

struct Colour {  // sRGB components, nominally 0 to 1
  double red = 0, green = 0, blue = 0;
};

// Why a list's or calendar's file cannot be read: it is damaged (empty, cut short, not iCalendar),
// too large to read safely, or cannot be opened.
enum class Unreadable { damaged, too_large, unopenable };

// A reminder list or an event calendar.
struct Collection {
  std::string id;
  std::string title;
  std::optional<Colour> colour;
  std::string account;  // the source's title, "" when none
  bool writable = true;  // never for one that cannot be read
  std::optional<Unreadable> unreadable{};
};

// The most events one answer carries; a range holding more is refused.
inline constexpr std::size_t kMostEventsInAnswer = 10'000;
// The most occurrences of one repeating event that one answer carries; the rest of the series in
// that range is left out.
inline constexpr int kMostOccurrencesInAnswer = 1'000;

// A reminder's due date as calendar components: a date, or a date with a time of day.
struct DueParts {
  int year = 0, month = 0, day = 0;
  std::optional<int> hour, minute, second;
  std::string zone;  // an IANA zone name, "UTC", or "" for none (the user's current zone)
};

struct Reminder {
  std::string id;       // "" until the store has saved it
  std::string list_id;
  std::string title;
  std::optional<std::string> notes;
  bool completed = false;
  std::optional<Millis> completed_at;
  std::optional<DueParts> due;
  std::optional<Millis> modified_at;
  int priority = 0;  // 0 none, 1-4 high, 5 medium, 6-9 low
  std::vector<std::optional<Millis>> alarms;  // absolute alarm times; nullopt for a relative alarm
};

// One event, or one occurrence of a repeating one.
struct Event {
  std::string id;  // the event identifier, "" until the store has saved it
  std::string calendar_id;
  std::string title;
  std::optional<std::string> notes, location, url;
  Millis start = 0, end = 0;
  bool all_day = false;
  // For an occurrence of a repeating event: the start the series gave it (the recurrence id).
  std::optional<Millis> occurrence;
};

// A write's outcome: nothing, or the store's own description of why it refused.
using StoreError = std::optional<std::string>;

class EventStore {
 public:
  virtual ~EventStore() = default;

  virtual SystemAccess access(Kind kind) = 0;
  // Asks for access when it is undecided; may wait for the user without a limit.
  virtual SystemAccess request_access(Kind kind) = 0;
  // Forgets the user's decision about a kind, so the next request is answered as an undecided one.
  // A store whose decisions the system keeps cannot forget them: it does nothing.
  virtual void forget_access(Kind) {}
  // The file that holds the user's decisions when it is one the user may open and edit (where the
  // system has no privacy settings of its own); nullopt otherwise.
  virtual std::optional<std::string> access_file() { return std::nullopt; }

  virtual std::vector<Collection> collections(Kind kind) = 0;  // in the store's order

  // Every reminder of a list, in the store's order; nullopt when the store gave no answer.
  virtual std::optional<std::vector<Reminder>> reminders(const std::string& list_id) = 0;
  virtual std::optional<Reminder> reminder(const std::string& id) = 0;
  // Creates (empty id) or replaces a reminder; on success the argument holds what was stored.
  virtual StoreError save(Reminder& reminder) = 0;

  // Events and occurrences of the calendars named that overlap [from, to), in the store's order.
  virtual std::vector<Event> events(Millis from, Millis to,
                                    const std::vector<std::string>& calendar_ids) = 0;
  // The event with that identifier; for a repeating event, its first occurrence.
  virtual std::optional<Event> event(const std::string& id) = 0;
  // Creates (empty id) or changes this one event or occurrence; the argument then holds what was stored.
  virtual StoreError save(Event& event) = 0;
  virtual StoreError remove(const Event& event) = 0;

  EventStore() = default;
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;
};

}  // namespace vantle::apple

namespace vantle::apple {

// Whether an event overlaps [from, to); an event of no length counts when it lies inside.
inline bool overlaps(Millis start, Millis end, Millis from, Millis to) {
  if (start >= to) return false;
  return end > from || (end == start && start >= from);
}

}  // namespace vantle::apple
