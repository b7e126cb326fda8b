// The command rules, run through the dispatcher against a store in memory.

#include "commands.h"
#include "local_time.h"
#include "memory_store.h"
#include "support.h"
#include "values.h"

#include <gtest/gtest.h>

namespace vantle::apple {
namespace {

using testing::local_ms;

constexpr Millis kNow = 1797400000000.0;

MemoryStore::Contents granted_contents() {
  MemoryStore::Contents contents;
  contents.access = {{Kind::reminders, SystemAccess::full}, {Kind::calendar, SystemAccess::full}};
  contents.lists = {Collection{"work", "Work", Colour{1, 0, 0}, "Local", true},
                    Collection{"shared", "Shared", std::nullopt, "", false}};
  contents.calendars = {Collection{"home", "Home", Colour{0, 0.5, 1}, "", true},
                        Collection{"holidays", "Holidays", std::nullopt, "", false}};
  return contents;
}

struct Harness {
  explicit Harness(MemoryStore::Contents contents = granted_contents()) : store(std::move(contents)) {}
  Outcome call(std::string_view word, const Json& input) { return run(word, input, context); }
  Json data(std::string_view word, const Json& input) {
    auto outcome = call(word, input);
    if (auto* failure = std::get_if<Failure>(&outcome)) {
      ADD_FAILURE() << word << ": " << failure->message;
      return nullptr;
    }
    return std::get<Json>(outcome);
  }
  Failure failure(std::string_view word, const Json& input) {
    auto outcome = call(word, input);
    if (auto* failure = std::get_if<Failure>(&outcome)) return *failure;
    ADD_FAILURE() << word << " succeeded: " << std::get<Json>(outcome).dump();
    return {};
  }

  MemoryStore store;
  int probed_port = -1;
  Context context{store, [] { return kNow; }, [this](const std::string&, int port) {
                    probed_port = port;
                    return std::string("ready");
                  }};
};

Reminder reminder(std::string id, std::optional<DueParts> due_parts_value = std::nullopt, int priority = 0) {
  Reminder r;
  r.id = std::move(id);
  r.list_id = "work";
  r.title = "Pay rent";
  r.due = due_parts_value;
  r.priority = priority;
  return r;
}

DueParts timed_at(const char* local) { return due_parts(local_ms(local), true); }

// ---- the wire ----------------------------------------------------------------------------

struct InputCase {
  const char* name;
  const char* bytes;
  bool is_object;
  friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class InputTable : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputTable, OnlyOneJsonObjectOrNothingIsARequest) {
  auto outcome = read_input(GetParam().bytes);
  if (GetParam().is_object) {
    ASSERT_TRUE(std::holds_alternative<Json>(outcome));
    EXPECT_TRUE(std::get<Json>(outcome).is_object());
  } else {
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome));
    EXPECT_EQ(std::get<Failure>(outcome).code, "failed");
    EXPECT_EQ(std::get<Failure>(outcome).message, "The request was not a JSON object.");
  }
}

INSTANTIATE_TEST_SUITE_P(Wire, InputTable,
                         ::testing::Values(InputCase{"nothing", "", true}, InputCase{"blanks", " \t\r\n ", true},
                                           InputCase{"padded_object", " {} ", true},
                                           InputCase{"empty_array", "[]", false}, InputCase{"number", "1", false},
                                           InputCase{"two_objects", "{}{}", false},
                                           InputCase{"broken", "{\"a\":", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerLine, IsOneCompactLineAndReplacesBrokenUtf8) {
  const auto line = answer_line(Json{{"title", std::string("a\xff")}});
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_NE(line.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(Dispatcher, MatchesWordsExactly) {
  Harness h;
  EXPECT_EQ(h.failure("Status", {}).message, "Unknown command \"Status\".");
  EXPECT_EQ(h.failure("", {}).message, "Unknown command \"\".");
  EXPECT_EQ(h.data("status", {}), (Json{{"available", true}, {"reminders", "granted"}, {"calendar", "granted"}}));
}

// ---- access ------------------------------------------------------------------------------

TEST(Access, RefusedKindsFailWithPermissionBeforeAnyKeyIsRead) {
  auto contents = granted_contents();
  contents.access = {{Kind::reminders, SystemAccess::denied}, {Kind::calendar, SystemAccess::write_only}};
  Harness h(contents);
  for (auto word : {"reminder-lists", "reminders", "reminder-save"}) {
    auto failure = h.failure(word, {});
    EXPECT_EQ(failure.code, "permission");
    EXPECT_EQ(failure.message, "Vantle has not been given access to Reminders.");
  }
  for (auto word : {"calendars", "events", "event-create", "event-update", "event-delete"}) {
    auto failure = h.failure(word, {});
    EXPECT_EQ(failure.code, "permission");
    EXPECT_EQ(failure.message, "Vantle has not been given access to Calendar.");
  }
  EXPECT_EQ(h.data("local-network-probe", {{"host", "127.0.0.1"}}), (Json{{"state", "ready"}}));
}

TEST(Access, RequestNeedsAKnownKindAndAnswersAnEarlierRefusalAtOnce) {
  auto contents = granted_contents();
  contents.access = {{Kind::reminders, SystemAccess::denied}};
  Harness h(contents);
  for (Json kind : {Json("Reminders"), Json(nullptr), Json(1), Json("events")}) {
    EXPECT_EQ(h.failure("request-access", {{"kind", kind}}).message,
              "request-access needs a kind of \"reminders\" or \"calendar\".");
  }
  EXPECT_EQ(h.data("request-access", {{"kind", "reminders"}}), "denied");
  EXPECT_EQ(h.data("request-access", {{"kind", "calendar"}}), "granted");  // undecided, answered by the store
}

// ---- reminder-save -------------------------------------------------------------------------

class MalformedId : public ::testing::TestWithParam<Json> {};

TEST_P(MalformedId, APresentIdThatIsNotTextFailsAndCreatesNothing) {
  Harness h;
  auto failure = h.failure("reminder-save", {{"id", GetParam()}, {"list_id", "work"}, {"title", "Pay rent"}});
  EXPECT_EQ(failure.code, "failed");
  EXPECT_EQ(failure.message, "id must be text.");
  EXPECT_TRUE(h.store.contents().reminders.empty());
}

INSTANTIATE_TEST_SUITE_P(ReminderSave, MalformedId, ::testing::Values(Json(5), Json(true), Json::object(), Json::array()),
                         [](const ::testing::TestParamInfo<Json>& info) { return std::string(info.param.type_name()); });

TEST(ReminderSave, ANullIdCreatesANewReminder) {
  Harness h;
  auto record = h.data("reminder-save", {{"id", nullptr}, {"list_id", "work"}, {"title", " Pay rent "}});
  EXPECT_EQ(record["title"], " Pay rent ");
  EXPECT_EQ(h.store.contents().reminders.size(), 1u);
}

TEST(ReminderSave, CreatingNeedsAListAndATitleThatIsNotBlank) {
  Harness h;
  EXPECT_EQ(h.failure("reminder-save", {{"title", "x"}}).message, "A list_id is needed.");
  auto gone = h.failure("reminder-save", {{"list_id", "nope"}, {"title", "x"}});
  EXPECT_EQ(gone.code, "not_found");
  EXPECT_EQ(gone.message, "That list is no longer in Reminders.");
  EXPECT_EQ(h.failure("reminder-save", {{"list_id", "work"}, {"title", " \n\t"}}).message,
            "A new reminder needs a title.");
}

TEST(ReminderSave, AnUnknownIdFailsEvenWithAListAndATitle) {
  Harness h;
  auto failure = h.failure("reminder-save", {{"id", "missing"}, {"list_id", "work"}, {"title", "x"}});
  EXPECT_EQ(failure.code, "not_found");
  EXPECT_EQ(failure.message, "That reminder is no longer in Reminders.");
  EXPECT_TRUE(h.store.contents().reminders.empty());
}

TEST(ReminderSave, ARemindersOfAReadOnlyListCannotEvenHaveItsNotesCleared) {
  auto contents = granted_contents();
  auto r = reminder("r1");
  r.list_id = "shared";
  r.notes = "keep";
  contents.reminders = {r};
  Harness h(contents);
  EXPECT_EQ(h.failure("reminder-save", {{"id", "r1"}, {"notes", nullptr}}).message,
            "The list \"Shared\" is read-only, so its reminders cannot be changed.");
  EXPECT_EQ(h.store.contents().reminders[0].notes, "keep");
}

TEST(ReminderSave, NotesAndDueAtOfTheWrongTypeFailAndSaveNothing) {
  auto contents = granted_contents();
  contents.reminders = {reminder("r1")};
  Harness h(contents);
  EXPECT_EQ(h.failure("reminder-save", {{"id", "r1"}, {"title", "changed"}, {"notes", 3}}).message,
            "notes must be text or null.");
  EXPECT_EQ(h.failure("reminder-save", {{"id", "r1"}, {"title", "changed"}, {"due_at", true}}).message,
            "due_at must be a time in milliseconds or null.");
  EXPECT_EQ(h.store.contents().reminders[0].title, "Pay rent");
}

struct UrgentCase {
  int priority;
  bool urgent;
  int expected;
  friend void PrintTo(const UrgentCase& c, std::ostream* os) {
    *os << "priority " << c.priority << (c.urgent ? " urgent" : " not urgent");
  }
};

class UrgentTable : public ::testing::TestWithParam<UrgentCase> {};

TEST_P(UrgentTable, UrgentMovesPriorityOnlyInOrOutOfTheHighRange) {
  auto contents = granted_contents();
  contents.reminders = {reminder("r1", std::nullopt, GetParam().priority)};
  Harness h(contents);
  auto record = h.data("reminder-save", {{"id", "r1"}, {"urgent", GetParam().urgent}});
  EXPECT_EQ(h.store.contents().reminders[0].priority, GetParam().expected);
  EXPECT_EQ(record["urgent"], GetParam().expected >= 1 && GetParam().expected <= 4);
}

INSTANTIATE_TEST_SUITE_P(ReminderSave, UrgentTable,
                         ::testing::Values(UrgentCase{0, true, 1}, UrgentCase{0, false, 0}, UrgentCase{3, true, 3},
                                           UrgentCase{3, false, 0}, UrgentCase{5, true, 1}, UrgentCase{5, false, 5},
                                           UrgentCase{9, false, 9}));

TEST(ReminderSave, DueHasTimeAloneDropsOrKeepsTheTimeOfAnExistingDueDate) {
  auto contents = granted_contents();
  contents.reminders = {reminder("r1", timed_at("2026-12-16 14:30")), reminder("r2")};
  Harness h(contents);
  auto record = h.data("reminder-save", {{"id", "r1"}, {"due_has_time", false}});
  EXPECT_EQ(record["due_at"], local_ms("2026-12-16 00:00"));
  EXPECT_EQ(record["due_has_time"], false);
  record = h.data("reminder-save", {{"id", "r2"}, {"due_has_time", true}});
  EXPECT_EQ(record["due_at"], nullptr);
  EXPECT_EQ(record["due_has_time"], false);
}

TEST(ReminderSave, DueAtAloneKeepsTheOldKindOfDueDate) {
  auto contents = granted_contents();
  contents.reminders = {reminder("timed", timed_at("2026-12-16 14:30")), reminder("none")};
  Harness h(contents);
  auto record = h.data("reminder-save", {{"id", "timed"}, {"due_at", local_ms("2026-12-17 09:45")}});
  EXPECT_EQ(record["due_at"], local_ms("2026-12-17 09:45"));
  EXPECT_EQ(record["due_has_time"], true);
  record = h.data("reminder-save", {{"id", "none"}, {"due_at", local_ms("2026-12-17 09:45")}});
  EXPECT_EQ(record["due_at"], local_ms("2026-12-17 00:00"));
  EXPECT_EQ(record["due_has_time"], false);
  record = h.data("reminder-save", {{"id", "timed"}, {"due_at", nullptr}});
  EXPECT_EQ(record["due_at"], nullptr);
}

TEST(ReminderSave, MovingAnUrgentDueTimeMovesItsAbsoluteAlarmAndLeavesRelativeOnes) {
  auto contents = granted_contents();
  auto r = reminder("r1", timed_at("2026-12-16 09:00"), 1);
  r.alarms = {local_ms("2026-12-16 09:00"), local_ms("2026-12-16 09:00:30"), std::nullopt,
              local_ms("2026-12-16 08:00")};
  contents.reminders = {r};
  Harness h(contents);
  h.data("reminder-save", {{"id", "r1"}, {"due_at", local_ms("2026-12-16 10:00")}});
  std::vector<std::optional<Millis>> expected{std::nullopt, local_ms("2026-12-16 08:00"), local_ms("2026-12-16 10:00")};
  EXPECT_EQ(h.store.contents().reminders[0].alarms, expected);
  h.data("reminder-save", {{"id", "r1"}, {"due_at", local_ms("2026-12-16 10:00")}});
  EXPECT_EQ(h.store.contents().reminders[0].alarms, expected);
}

TEST(ReminderSave, CompletingStampsNowAndReopeningClearsIt) {
  auto contents = granted_contents();
  contents.reminders = {reminder("r1")};
  Harness h(contents);
  auto record = h.data("reminder-save", {{"id", "r1"}, {"completed", true}});
  EXPECT_EQ(record["completed"], true);
  EXPECT_EQ(record["completed_at"], kNow);
  EXPECT_EQ(record["modified_at"], kNow);
  record = h.data("reminder-save", {{"id", "r1"}, {"completed", false}});
  EXPECT_EQ(record["completed_at"], nullptr);
}

// ---- calendar ------------------------------------------------------------------------------

Event event(std::string id, const char* start, const char* end, bool all_day = false) {
  Event e;
  e.id = std::move(id);
  e.calendar_id = "home";
  e.title = "Meeting";
  e.start = local_ms(start);
  e.end = local_ms(end);
  e.all_day = all_day;
  return e;
}

TEST(Events, NeedsALaterToAndAnswersEmptyForNoMatchingCalendar) {
  auto contents = granted_contents();
  contents.events = {event("a", "2026-12-16 09:00", "2026-12-16 10:00")};
  Harness h(contents);
  const Millis day = local_ms("2026-12-16 00:00"), next = local_ms("2026-12-17 00:00");
  EXPECT_EQ(h.failure("events", {{"from", day}, {"to", day}}).message,
            "events needs a from and a later to, in milliseconds.");
  EXPECT_EQ(h.failure("events", {{"from", day}}).message, "events needs a from and a later to, in milliseconds.");
  EXPECT_EQ(h.data("events", {{"from", day}, {"to", next}, {"calendar_ids", Json::array()}}), Json::array());
  EXPECT_EQ(h.data("events", {{"from", day}, {"to", next}, {"calendar_ids", {"nope"}}}), Json::array());
  EXPECT_EQ(h.data("events", {{"from", day}, {"to", next}, {"calendar_ids", nullptr}}).size(), 1u);
  EXPECT_EQ(h.data("events", {{"from", day}, {"to", next}, {"calendar_ids", {"home", 3}}}).size(), 1u);
}

TEST(Events, SortByStartThenEndAndSpanWholeLocalDaysWhenAllDay) {
  auto contents = granted_contents();
  contents.events = {event("long", "2026-12-16 09:00", "2026-12-16 10:00"),
                     event("short", "2026-12-16 09:00", "2026-12-16 09:30"),
                     event("day", "2026-12-16 00:00", "2026-12-16 23:59:59", true),
                     event("midnight", "2026-12-15 00:00", "2026-12-16 00:00", true)};
  Harness h(contents);
  auto answer = h.data("events", {{"from", local_ms("2026-12-15 12:00")}, {"to", local_ms("2026-12-17 00:00")}});
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer[0]["id"], "midnight@" + std::to_string(static_cast<long long>(local_ms("2026-12-15 00:00"))));
  EXPECT_EQ(answer[0]["end_at"], local_ms("2026-12-16 00:00"));
  EXPECT_EQ(answer[1]["id"].get<std::string>().substr(0, 4), "day@");
  EXPECT_EQ(answer[1]["end_at"], local_ms("2026-12-17 00:00"));
  EXPECT_EQ(answer[2]["id"].get<std::string>().substr(0, 6), "short@");
  EXPECT_EQ(answer[3]["id"].get<std::string>().substr(0, 5), "long@");
  EXPECT_EQ(answer[3]["colour"], "#0080FF");
  EXPECT_EQ(answer[3]["calendar_title"], "Home");
}

TEST(EventCreate, ChecksCalendarTitleAndTimesInOrder) {
  Harness h;
  const Millis at = local_ms("2026-12-16 09:00");
  EXPECT_EQ(h.failure("event-create", {{"title", "x"}}).message, "A calendar_id is needed.");
  EXPECT_EQ(h.failure("event-create", {{"calendar_id", "gone"}}).code, "not_found");
  EXPECT_EQ(h.failure("event-create", {{"calendar_id", "holidays"}}).message,
            "The calendar \"Holidays\" is read-only, so events cannot be added to it.");
  EXPECT_EQ(h.failure("event-create", {{"calendar_id", "home"}, {"title", "  "}}).message, "An event needs a title.");
  EXPECT_EQ(h.failure("event-create", {{"calendar_id", "home"}, {"title", "x"}, {"start_at", at}, {"end_at", at - 1}})
                .message,
            "An event needs a start_at and an end_at that is not before it, in milliseconds.");
  auto record = h.data("event-create", {{"calendar_id", "home"}, {"title", "x"}, {"start_at", at}, {"end_at", at}, {"notes", ""}});
  EXPECT_EQ(record["start_at"], record["end_at"]);
  EXPECT_EQ(record["notes"], nullptr);
  EXPECT_FALSE(record["event_id"].get<std::string>().empty());
}

struct TimePairCase {
  const char* name;
  Json input;
  bool refused;  // false: half a pair, which keeps the times and saves the rest
  friend void PrintTo(const TimePairCase& c, std::ostream* os) { *os << c.name; }
};

class TimePairTable : public ::testing::TestWithParam<TimePairCase> {};

TEST_P(TimePairTable, TimesStayUnlessAWholePairInOrderIsSent) {
  auto contents = granted_contents();
  contents.events = {event("a", "2026-12-16 09:00", "2026-12-16 10:00")};
  Harness h(contents);
  Json input = GetParam().input;
  input["event_id"] = "a";
  input["title"] = "Renamed";
  if (GetParam().refused) {
    auto failure = h.failure("event-update", input);
    EXPECT_EQ(failure.code, "failed");
    EXPECT_EQ(failure.message, "An event needs a start_at and an end_at that is not before it, in milliseconds.");
    EXPECT_EQ(h.store.contents().events[0].title, "Meeting");
  } else {
    auto record = h.data("event-update", input);
    EXPECT_EQ(record["title"], "Renamed");
    EXPECT_EQ(record["start_at"], local_ms("2026-12-16 09:00"));
    EXPECT_EQ(record["end_at"], local_ms("2026-12-16 10:00"));
    EXPECT_EQ(h.store.contents().events[0].title, "Renamed");
  }
  EXPECT_EQ(h.store.contents().events[0].start, local_ms("2026-12-16 09:00"));
  EXPECT_EQ(h.store.contents().events[0].end, local_ms("2026-12-16 10:00"));
}

INSTANTIATE_TEST_SUITE_P(
    EventUpdate, TimePairTable,
    ::testing::Values(TimePairCase{"only_start", {{"start_at", 1797408000000LL}}, false},
                      TimePairCase{"only_end", {{"end_at", 1797408000000LL}}, false},
                      TimePairCase{"start_and_null_end", {{"start_at", 1797408000000LL}, {"end_at", nullptr}}, false},
                      TimePairCase{"only_start_as_text", {{"start_at", "1797408000000"}}, false},
                      TimePairCase{"reversed", {{"start_at", 1797408000001LL}, {"end_at", 1797408000000LL}}, true},
                      TimePairCase{"text_start", {{"start_at", "1797408000000"}, {"end_at", 1797408000000LL}}, true},
                      TimePairCase{"boolean_end", {{"start_at", 1797408000000LL}, {"end_at", true}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventUpdate, ChangesOnlyWhatIsSentAndNamesTheEvent) {
  auto contents = granted_contents();
  contents.events = {event("a", "2026-12-16 09:00", "2026-12-16 10:00")};
  contents.events[0].notes = "old notes";
  Harness h(contents);
  auto record = h.data("event-update", {{"event_id", "a"}, {"title", ""}, {"notes", ""}});
  EXPECT_EQ(record["title"], "Meeting");
  EXPECT_EQ(record["notes"], nullptr);
  EXPECT_EQ(record["event_id"], "a");
  record = h.data("event-update", {{"event_id", "a"}, {"start_at", local_ms("2026-12-16 11:00")},
                                   {"end_at", local_ms("2026-12-16 11:00")}, {"start", nullptr}});
  EXPECT_EQ(record["start_at"], local_ms("2026-12-16 11:00"));
  auto gone = h.failure("event-update", {{"event_id", 7}});
  EXPECT_EQ(gone.code, "not_found");
  EXPECT_EQ(gone.message, "That event is no longer in Calendar.");
}

TEST(EventDelete, NeedsAnIdAndAnswersFalseForOneAlreadyGone) {
  auto contents = granted_contents();
  contents.events = {event("a", "2026-12-16 09:00", "2026-12-16 10:00")};
  Harness h(contents);
  EXPECT_EQ(h.failure("event-delete", {{"event_id", 1}}).message, "An event_id is needed.");
  EXPECT_EQ(h.data("event-delete", {{"event_id", "a"}}), (Json{{"deleted", true}}));
  EXPECT_EQ(h.data("event-delete", {{"event_id", "a"}}), (Json{{"deleted", false}}));
}

// ---- probe -----------------------------------------------------------------------------------

struct PortCase {
  const char* name;
  Json input;
  int port;  // -1: refused
  friend void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }
};

class PortTable : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortTable, PortIsAWholeNumberOr80) {
  Harness h;
  Json input = GetParam().input;
  input["host"] = "127.0.0.1";
  if (GetParam().port < 0) {
    EXPECT_EQ(h.failure("local-network-probe", input).code, "failed");
    EXPECT_EQ(h.probed_port, -1);
  } else {
    h.data("local-network-probe", input);
    EXPECT_EQ(h.probed_port, GetParam().port);
  }
}

INSTANTIATE_TEST_SUITE_P(Probe, PortTable,
                         ::testing::Values(PortCase{"absent", Json::object(), 80},
                                           PortCase{"text", {{"port", "8080"}}, 80},
                                           PortCase{"fraction", {{"port", 80.5}}, 80},
                                           PortCase{"boolean", {{"port", true}}, 80},
                                           PortCase{"whole", {{"port", 8080}}, 8080},
                                           PortCase{"whole_float", {{"port", 8080.0}}, 8080},
                                           PortCase{"zero", {{"port", 0}}, 0},
                                           PortCase{"too_large", {{"port", 65536}}, -1},
                                           PortCase{"negative", {{"port", -1}}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, NeedsAHost) {
  Harness h;
  for (Json host : {Json(nullptr), Json(""), Json(5)}) {
    EXPECT_EQ(h.failure("local-network-probe", {{"host", host}}).message, "No host given.");
  }
}

}  // namespace
}  // namespace vantle::apple
