// "calendars", "events", "event-create", "event-update" and "event-delete".

#include "commands.h"
#include "local_time.h"
#include "values.h"

#include <algorithm>

namespace vantle::apple {

namespace {

// An answer to "events" carries at most kMostEventsInAnswer events and about this many bytes.
constexpr std::size_t kLargestAnswer = 8 * 1024 * 1024;
constexpr const char* kTooMany = "Calendar holds too many events in that range to answer at once; ask for a shorter range.";
constexpr const char* kBadTimes = "An event needs a start_at and an end_at that is not before it, in milliseconds.";

Json calendar_record(const Collection& calendar) {
  return {{"id", calendar.id},
          {"title", calendar.title},
          {"colour", hex(calendar.colour)},
          {"account", calendar.account},
          {"writable", calendar.writable}};
}

// Answers a pointer into the vector passed in, so callers keep that vector alive while they use
// it; null when no calendar has the id.
const Collection* calendar_named(const std::vector<Collection>& calendars, const std::string& id) {
  for (const auto& calendar : calendars) {
    if (calendar.id == id) return &calendar;
  }
  return nullptr;
}

std::string whole_millis(Millis instant) { return millis(instant).dump(); }

// Builds the record that events, event-create and event-update all answer with. The id joins the
// event's own id and its stored start, taken before an all-day start is moved to midnight, so that
// part can differ from start_at.
Json event_record(const Event& event, const std::vector<Collection>& calendars) {
  Millis start = event.start;
  Millis end = event.end;
  if (event.all_day) {
    // An all-day event spans whole local days, at least one.
    start = start_of_day(event.start);
    const Millis end_day = start_of_day(event.end);
    // An end inside a day is carried to the next midnight, and an end at midnight stays: 15:00 on
    // the 3rd becomes the start of the 4th, as does 00:00 on the 4th. If start and end are the
    // same midnight, the next line makes it one day.
    end = event.end > end_day ? add_days(end_day, 1) : end_day;
    if (end <= start) end = add_days(start, 1);
  }
  const Collection* calendar = calendar_named(calendars, event.calendar_id);
  return {{"id", event.id + "@" + whole_millis(event.start)},
          {"calendar_id", event.calendar_id},
          {"calendar_title", calendar ? calendar->title : ""},
          {"colour", calendar ? hex(calendar->colour) : Json(nullptr)},
          {"title", event.title},
          {"notes", text(event.notes)},
          {"location", text(event.location)},
          {"url", text(event.url)},
          {"start_at", millis(start)},
          {"end_at", millis(end)},
          {"all_day", event.all_day}};
}

bool is_present(const Json* value) { return value != nullptr && !value->is_null(); }

}  // namespace

Outcome calendars_command(const Json&, Context& context) {
  if (auto refused = require(context.store, Kind::calendar)) return *refused;
  Json answer = Json::array();
  for (const auto& calendar : context.store.collections(Kind::calendar)) answer.push_back(calendar_record(calendar));
  return answer;
}

// Settles the range and the calendars first, then fetches, sorts and sizes the answer. Too many
// events or bytes fail the whole command; a shortened list is never passed off as complete.
Outcome events_command(const Json& input, Context& context) {
  EventStore& store = context.store;
  if (auto refused = require(store, Kind::calendar)) return *refused;
  const auto from = date(input, "from");
  const auto to = date(input, "to");
  // Both ends are needed and an empty range is refused: equal from and to fail here, whereas an
  // event itself may start and end at the same instant.
  if (!from || !to || !(*to > *from)) return failed("events needs a from and a later to, in milliseconds.");

  const auto calendars = store.collections(Kind::calendar);
  std::vector<std::string> searched;
  const Json* wanted = key(input, "calendar_ids");
  // The filter counts only as an array made wholly of strings. Missing, of another type, or with
  // one number among its ids, it is ignored and every calendar is searched; an empty array passes
  // as a filter and selects none.
  const bool all_texts = wanted != nullptr && wanted->is_array() &&
                         std::all_of(wanted->begin(), wanted->end(), [](const Json& id) { return id.is_string(); });
  for (const auto& calendar : calendars) {
    if (!all_texts || std::find(wanted->begin(), wanted->end(), Json(calendar.id)) != wanted->end()) {
      searched.push_back(calendar.id);
    }
  }
  if (searched.empty()) return Json::array();
  // Only calendars whose files cannot be read: say so, rather than answer that they hold nothing.
  const Collection* first_unreadable = nullptr;
  // One readable calendar is enough to go on, and the unreadable ones then go unmentioned. The
  // failure names the first unreadable one in the store's order.
  bool any_readable = false;
  for (const auto& id : searched) {
    const Collection* calendar = calendar_named(calendars, id);
    if (calendar != nullptr && calendar->unreadable) {
      if (first_unreadable == nullptr) first_unreadable = calendar;
    } else {
      any_readable = true;
    }
  }
  if (!any_readable && first_unreadable != nullptr) return unreadable_failure(Kind::calendar, *first_unreadable);

  auto events = store.events(*from, *to, searched);
  if (events.size() > kMostEventsInAnswer) return failed(kTooMany);
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  Json answer = Json::array();
  std::size_t bytes = 0;
  for (const auto& event : events) {
    // The texts are most of a record; the rest is under 300 bytes.
    bytes += 300 + event.title.size() + event.notes.value_or("").size() + event.location.value_or("").size() +
             event.url.value_or("").size();
    // The estimate is checked before the record is built. An event with a 20-byte title and 1000
    // bytes of notes adds 1320 towards the limit of 8388608.
    if (bytes > kLargestAnswer) return failed(kTooMany);
    answer.push_back(event_record(event, calendars));
  }
  return answer;
}

// Checks everything before the save, so a refused request stores nothing.
Outcome event_create_command(const Json& input, Context& context) {
  EventStore& store = context.store;
  if (auto refused = require(store, Kind::calendar)) return *refused;
  const Json* calendar_id = key(input, "calendar_id");
  if (calendar_id == nullptr || !calendar_id->is_string()) return failed("A calendar_id is needed.");
  // Kept for the whole call: calendar points into it, and the record looks up the title and colour
  // in it.
  const auto calendars = store.collections(Kind::calendar);
  const Collection* calendar = calendar_named(calendars, calendar_id->get<std::string>());
  if (calendar == nullptr) return not_found("That calendar is no longer in Calendar.");
  if (calendar->unreadable) return unreadable_failure(Kind::calendar, *calendar);
  if (!calendar->writable) {
    return failed("The calendar \"" + calendar->title + "\" is read-only, so events cannot be added to it.");
  }
  const Json* title = key(input, "title");
  if (title == nullptr || !title->is_string() || is_blank(title->get<std::string>())) {
    return failed("An event needs a title.");
  }
  if (auto refused = check_text(TextField::title, title->get<std::string>())) return *refused;
  const auto start = date(input, "start_at");
  const auto end = date(input, "end_at");
  if (!start || !end || *end < *start) return failed(kBadTimes);

  Event event;
  event.calendar_id = calendar->id;
  event.title = title->get<std::string>();
  event.start = *start;
  event.end = *end;
  if (const Json* notes = key(input, "notes"); notes != nullptr && notes->is_string() && !notes->get<std::string>().empty()) {
    if (auto refused = check_text(TextField::notes, notes->get<std::string>())) return *refused;
    event.notes = notes->get<std::string>();
  }
  if (auto refusal = store.save(event)) return failed("Calendar would not save that: " + *refusal);
  Json record = event_record(event, calendars);
  // Read after the save, as nothing here gives the new event an id before it. It is the bare id,
  // without the start that the record's id carries.
  record["event_id"] = event.id;
  return record;
}

Outcome event_update_command(const Json& input, Context& context) {
  EventStore& store = context.store;
  if (auto refused = require(store, Kind::calendar)) return *refused;
  const Json* event_id = key(input, "event_id");
  // A missing event_id, one that is not text and one the store does not find all end in the same
  // not-found answer.
  std::optional<Event> found;
  if (event_id != nullptr && event_id->is_string()) found = store.event(event_id->get<std::string>());
  if (!found) return not_found("That event is no longer in Calendar.");
  // Changes gather in this copy until the save, so on a refusal halfway, such as notes that fail
  // after a new title was set, nothing has reached the store.
  Event event = *found;

  // An empty title is passed over and the old one kept, unlike empty notes, which clear the old
  // ones.
  if (const Json* title = key(input, "title"); title != nullptr && title->is_string() && !title->get<std::string>().empty()) {
    if (auto refused = check_text(TextField::title, title->get<std::string>())) return *refused;
    event.title = title->get<std::string>();
  }
  // Times change only as a pair. Half a pair leaves both times as they were and the other changes
  // still go through; a whole pair that is not two times, or ends before it starts, is refused
  // rather than answered as a success that quietly kept the old times.
  const Json* start_at = key(input, "start_at");
  const Json* end_at = key(input, "end_at");
  if (is_present(start_at) && is_present(end_at)) {
    const auto start = date(start_at);
    const auto end = date(end_at);
    if (!start || !end || *end < *start) return failed(kBadTimes);
    event.start = *start;
    event.end = *end;
  }
  if (const Json* notes = key(input, "notes"); notes != nullptr && notes->is_string()) {
    if (notes->get<std::string>().empty()) {
      event.notes.reset();
    } else {
      if (auto refused = check_text(TextField::notes, notes->get<std::string>())) return *refused;
      event.notes = notes->get<std::string>();
    }
  }
  if (auto refusal = store.save(event)) return failed("Calendar would not save that: " + *refusal);
  Json record = event_record(event, store.collections(Kind::calendar));
  // found is set only when event_id was a string, so the pointer is valid to read here.
  record["event_id"] = event.id.empty() ? event_id->get<std::string>() : event.id;
  return record;
}

// A malformed request fails, but an event that is already gone answers deleted false, so a
// repeated delete is no error.
Outcome event_delete_command(const Json& input, Context& context) {
  EventStore& store = context.store;
  if (auto refused = require(store, Kind::calendar)) return *refused;
  const Json* event_id = key(input, "event_id");
  if (event_id == nullptr || !event_id->is_string()) return failed("An event_id is needed.");
  auto event = store.event(event_id->get<std::string>());
  if (!event) return Json{{"deleted", false}};
  if (auto refusal = store.remove(*event)) return failed("Calendar would not remove that: " + *refusal);
  return Json{{"deleted", true}};
}

}  // namespace vantle::apple
