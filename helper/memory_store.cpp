/*
 * Keeps lists, calendars, reminders and events in plain vectors and answers each query by a linear
 * scan that hands out copies. A save first checks that the target collection exists and is
 * writable, then adds an item whose id is empty or replaces the stored one with the same id.
 * Failures come back as a message, and success as an empty optional. Access decisions sit in a map
 * where a missing entry means undecided.
 */
#include "memory_store.h"

#include <algorithm>

namespace vantle::apple {

SystemAccess MemoryStore::access(Kind kind) {
  auto found = contents_.access.find(kind);
  return found == contents_.access.end() ? SystemAccess::not_determined : found->second;
}

SystemAccess MemoryStore::request_access(Kind kind) {
  // Only an undecided kind takes the prepared answer; an earlier decision stands until
  // forget_access erases it.
  if (access(kind) == SystemAccess::not_determined) contents_.access[kind] = contents_.undecided_answer;
  return access(kind);
}

void MemoryStore::forget_access(Kind kind) { contents_.access.erase(kind); }

std::vector<Collection> MemoryStore::collections(Kind kind) {
  return kind == Kind::reminders ? contents_.lists : contents_.calendars;
}

// The pointer leads into contents_ and holds only while that vector is unchanged; null means no
// collection has the id.
const Collection* MemoryStore::find(Kind kind, const std::string& id) const {
  const auto& all = kind == Kind::reminders ? contents_.lists : contents_.calendars;
  auto found = std::find_if(all.begin(), all.end(), [&](const Collection& c) { return c.id == id; });
  return found == all.end() ? nullptr : &*found;
}

// An unknown list gives an empty vector, not nullopt.
std::optional<std::vector<Reminder>> MemoryStore::reminders(const std::string& list_id) {
  std::vector<Reminder> out;
  for (const auto& reminder : contents_.reminders) {
    if (reminder.list_id == list_id) out.push_back(reminder);
  }
  return out;
}

std::optional<Reminder> MemoryStore::reminder(const std::string& id) {
  for (const auto& reminder : contents_.reminders) {
    if (reminder.id == id) return reminder;
  }
  return std::nullopt;
}

StoreError MemoryStore::save(Reminder& reminder) {
  const Collection* list = find(Kind::reminders, reminder.list_id);
  if (list == nullptr) return "The list is gone.";
  if (!list->writable) return "The list is read-only.";
  if (reminder.id.empty()) {
    // The id is set on the caller's object before the copy is stored, so both carry it and a
    // second save of the same object finds the stored one.
    reminder.id = "R" + std::to_string(next_id_++);
    contents_.reminders.push_back(reminder);
    return std::nullopt;
  }
  for (auto& stored : contents_.reminders) {
    if (stored.id == reminder.id) {
      stored = reminder;
      return std::nullopt;
    }
  }
  return "The reminder is gone.";
}

std::vector<Event> MemoryStore::events(Millis from, Millis to, const std::vector<std::string>& calendar_ids) {
  std::vector<Event> out;
  for (const auto& event : contents_.events) {
    const bool searched = std::find(calendar_ids.begin(), calendar_ids.end(), event.calendar_id) != calendar_ids.end();
    // The calendar must be among those named, so an empty calendar_ids finds no events.
    if (searched && overlaps(event.start, event.end, from, to)) out.push_back(event);
  }
  return out;
}

std::optional<Event> MemoryStore::event(const std::string& id) {
  for (const auto& event : contents_.events) {
    if (event.id == id) return event;
  }
  return std::nullopt;
}

StoreError MemoryStore::save(Event& event) {
  const Collection* calendar = find(Kind::calendar, event.calendar_id);
  if (calendar == nullptr) return "The calendar is gone.";
  if (!calendar->writable) return "The calendar is read-only.";
  if (event.id.empty()) {
    // Reminders and events draw from one counter: a first reminder R1 is followed by event E2.
    event.id = "E" + std::to_string(next_id_++);
    contents_.events.push_back(event);
    return std::nullopt;
  }
  for (auto& stored : contents_.events) {
    if (stored.id == event.id) {
      stored = event;
      return std::nullopt;
    }
  }
  return "The event is gone.";
}

StoreError MemoryStore::remove(const Event& event) {
  const Collection* calendar = find(Kind::calendar, event.calendar_id);
  // A calendar that no longer exists does not block the removal, and removing an event that is not
  // stored also succeeds.
  if (calendar != nullptr && !calendar->writable) return "The calendar is read-only.";
  std::erase_if(contents_.events, [&](const Event& stored) { return stored.id == event.id; });
  return std::nullopt;
}

}  // namespace vantle::apple
