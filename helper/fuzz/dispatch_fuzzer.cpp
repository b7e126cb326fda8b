// Feeds arbitrary request bytes to every command word of the dispatcher over a store in memory:
// whatever comes in, the run must answer exactly one JSON line with the wire's shape.
//
// Input: the first byte picks the command word (one past the table is an unknown word) and the
// access the store reports; the rest is standard input.

#include "commands.h"
#include "memory_store.h"
#include "protocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vantle::apple;

namespace {

// Builds the same small store for each input apart from the access: the two low bits pick the
// state for reminders, the next two the one for the calendar. With 6 (binary 0110), reminders are
// denied and the calendar is not determined.
MemoryStore::Contents contents(std::uint8_t access_bits) {
  const SystemAccess states[] = {SystemAccess::full, SystemAccess::not_determined, SystemAccess::denied,
                                 SystemAccess::write_only};
  MemoryStore::Contents c;
  c.access = {{Kind::reminders, states[access_bits & 3]}, {Kind::calendar, states[(access_bits >> 2) & 3]}};
  c.lists = {Collection{"work", "Work", Colour{1, 0.5, 0}, "Local", true},
             Collection{"shared", "Shared", std::nullopt, "", false}};
  c.calendars = {Collection{"home", "Home", Colour{0.1, 0.2, 0.3}, "", true},
                 Collection{"team", "Team", std::nullopt, "", false}};
  Reminder timed;
  timed.id = "r1";
  timed.list_id = "work";
  timed.title = "Pay rent";
  timed.due = DueParts{2026, 12, 16, 9, 0, 0, "UTC"};
  timed.priority = 1;
  // One alarm at a fixed time and one empty entry, the form in which the file store reports a
  // relative alarm.
  timed.alarms = {1797411600000.0, std::nullopt};
  // The copies keep what is not overwritten, so r2 and r3 share the title, priority and alarms of
  // r1. The empty hour makes the due of r2 a day without a time.
  Reminder dated = timed;
  dated.id = "r2";
  dated.due = DueParts{2026, 12, 17, std::nullopt, std::nullopt, std::nullopt, ""};
  dated.completed = true;
  dated.completed_at = 1797000000000.0;
  Reminder locked = timed;
  locked.id = "r3";
  locked.list_id = "shared";
  c.reminders = {timed, dated, locked};
  Event meeting;
  meeting.id = "e1";
  meeting.calendar_id = "home";
  meeting.title = "Meeting";
  meeting.start = 1797411600000.0;
  meeting.end = 1797415200000.0;
  Event day = meeting;
  day.id = "e2";
  day.all_day = true;
  Event theirs = meeting;
  theirs.id = "e3";
  theirs.calendar_id = "team";
  c.events = {meeting, day, theirs};
  return c;
}

// An abort is what the fuzzer records as a crash, and unlike assert it still works in a build with
// NDEBUG.
void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto table = commands();
  // The table has eleven rows, so byte 23 gives 23 % 12 = 11, the unknown word, while 23 >> 4 = 1
  // below leaves the reminders undecided.
  const std::size_t pick = data[0] % (table.size() + 1);
  const std::string_view word = pick < table.size() ? table[pick].word : std::string_view("Status");
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  MemoryStore store(contents(data[0] >> 4));
  // The fixed clock makes an input behave the same when replayed; the port's parity picks between
  // a probe that succeeds and one that fails.
  Context context{store, [] { return 1797400000000.0; },
                  [](const std::string&, int port) { return port % 2 ? std::string("ready") : "failed: Connection refused"; }};

  // Input that cannot be read is already a failure, so the dispatcher is skipped and the failure
  // is checked like other answers.
  Outcome outcome = read_input(bytes);
  if (std::holds_alternative<Json>(outcome)) outcome = run(word, std::get<Json>(outcome), context);
  const std::string line = answer_line(outcome);

  // The first newline must also be the last byte, which rules out a second line.
  check(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
  // With exceptions off, a line that is not JSON gives a discarded value, which fails the object
  // check.
  const Json answer = Json::parse(line, nullptr, false);
  check(answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean());
  if (answer["ok"].get<bool>()) {
    check(answer.contains("data"));
  } else {
    // A missing code reads as an empty string, which matches none of the three.
    const std::string code = answer.value("code", "");
    check(code == "failed" || code == "not_found" || code == "permission");
    check(answer["message"].is_string() && !answer["message"].get<std::string>().empty());
  }
  return 0;
}
