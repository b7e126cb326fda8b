// The real vantle-apple program against hostile requests and store files: oversize requests and
// texts, NULs and carriage returns, files too large or damaged to read, and series that would
// explode an answer. Every case checks that nothing else was touched.

#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantle::apple::testing {
namespace {

// Header text goes in as whole content lines, so it brings its own CRLF ending.
const char* kWork = "X-WR-CALNAME:Work\r\n";

// Writes the title as it comes, neither folded nor escaped. One case below relies on that: a 300
// KB title becomes a single 300 KB line.
std::string vtodo(const std::string& uid, const std::string& title) {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nEND:VTODO\r\n";
}

// A reminder with a long title, folded into lines of 75 bytes as the store writes them, so that
// saving the file again does not grow it.
std::string long_vtodo(const std::string& uid, std::size_t title_size) {
  // The property name is part of the folded line, so its 8 bytes count towards the first 75. A
  // title of up to 67 bytes therefore stays on one line.
  const std::string line = "SUMMARY:" + std::string(title_size, 'x');
  std::string out = "BEGIN:VTODO\r\nUID:" + uid + "\r\n" + line.substr(0, 75);
  // A continuation line starts with one space that counts towards the 75 bytes, which leaves 74
  // for text. With a 3000-byte title the line is 3008 bytes: 75 first, then 39 pieces of 74 and a
  // last one of 47.
  for (std::size_t at = 75; at < line.size(); at += 74) out += "\r\n " + line.substr(at, 74);
  return out + "\r\nEND:VTODO\r\n";
}

// The property lines must each end in CRLF, the last one too, because END:VEVENT is appended
// straight after them.
std::string vevent(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// GoogleTest builds a new fixture for each test, so each case starts from its own store: both
// accesses granted, a list with the single reminder "one", and a calendar with no events. The
// counts checked below depend on that starting state.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    store.access("granted", "granted");
    store.list("work", kWork, vtodo("one", "One"));
    store.calendar("home", "X-WR-CALNAME:Home\r\n", "");
  }
  // Takes the request as bytes rather than as a Json value, so that a case can send text that is
  // not valid JSON.
  Json raw(const std::string& word, const std::string& bytes) const {
    return answer_of(run_helper({word}, bytes, store.env()));
  }
  Store store;
};

// ---- requests ----------------------------------------------------------------------------

TEST_F(Requests, AnOversizeRequestIsRefusedBeforeItIsReadAndNothingIsWritten) {
  // The file is compared byte for byte with this copy after each refusal, which catches a rewrite
  // even when the reminders in it would read the same.
  const std::string before = read_file(store.list_path("work"));
  const std::string request = Json{{"list_id", "work"}, {"title", std::string(100 * 1024 * 1024, 'x')}}.dump();
  EXPECT_EQ(raw("reminder-save", request), failure("failed", "The request is larger than 1 MB, so it was not read."));
  EXPECT_EQ(read_file(store.list_path("work")), before);
  // Just under the bound, the request is read and its title refused by its own cap.
  const std::string near = Json{{"list_id", "work"}, {"title", std::string(1024 * 1024 - 64, 'x')}}.dump();
  // The title has 1,048,512 bytes and the JSON around it 29, so the request is 1,048,541 bytes, 35
  // short of 1 MB. Getting the title's message here shows that the size check let the request
  // through.
  EXPECT_EQ(raw("reminder-save", near), failure("failed", "A title can be at most 4096 bytes."));
  EXPECT_EQ(read_file(store.list_path("work")), before);
}

// The bytes are a std::string because some cases hold a NUL, at which a plain C string would end.
struct TrailingCase {
  const char* name;
  std::string bytes;
  // GoogleTest finds this by argument-dependent lookup and prints the short name for a case
  // instead of its raw content.
  friend void PrintTo(const TrailingCase& c, std::ostream* os) { *os << c.name; }
};

class TrailingBytes : public Requests, public ::testing::WithParamInterface<TrailingCase> {};

TEST_P(TrailingBytes, AreRefusedAlike) {
  // Three of the four cases begin with a complete, valid request for an existing list. A parser
  // that stopped at the closing brace or at the NUL would answer with reminders, so the refusal
  // proves that the whole input was looked at.
  EXPECT_EQ(raw("reminders", GetParam().bytes), failure("failed", "The request was not a JSON object."));
}

// NULs are added as one-character strings because a std::string made from a literal ends at its
// first NUL. The names become parts of test names, so they must be unique and use just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, TrailingBytes,
    ::testing::Values(TrailingCase{"garbage", std::string(R"({"list_id":"work"} garbage)")},
                      TrailingCase{"nul_then_garbage", std::string(R"({"list_id":"work"})") + std::string(1, '\0') + "garbage"},
                      TrailingCase{"nul_alone", std::string(R"({"list_id":"work"})") + std::string(1, '\0')},
                      TrailingCase{"nul_inside", std::string(R"({"list_id":"wo)") + std::string(1, '\0') + R"(rk"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- texts -------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  // Names the field in the request and also in the answer, so the same key serves to send the text
  // and to check it. The cases use "title" and "notes".
  const char* key;
  std::string text;
  const char* refusal;  // nullptr: kept exactly
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class Texts : public Requests, public ::testing::WithParamInterface<TextCase> {};

// A refused text is tried on a new reminder, an existing one and an event, then the test returns.
// An accepted text is compared in the save's own answer, in a later listing and in an event.
TEST_P(Texts, AreKeptExactlyOrRefusedWithNothingWritten) {
  const auto& c = GetParam();
  const std::string before = read_file(store.list_path("work"));
  Json input{{"list_id", "work"}, {"title", "New"}};
  // For a title case this replaces "New"; for a notes case it adds a field and the title stays
  // harmless.
  input[c.key] = c.text;
  Json saved = store.call("reminder-save", input);
  if (c.refusal != nullptr) {
    EXPECT_EQ(saved, failure("failed", c.refusal));
    EXPECT_EQ(read_file(store.list_path("work")), before);
    // The same text on an existing reminder and on an event is refused alike.
    input["id"] = "one";
    EXPECT_EQ(store.call("reminder-save", input), failure("failed", c.refusal));
    // The text goes into the field under test and a short valid value into the other, so the
    // refusal can be traced to that text. The key is turned into a std::string because comparing
    // two char pointers would compare addresses.
    EXPECT_EQ(store.call("event-create", {{"calendar_id", "home"}, {"title", std::string(c.key) == "title" ? c.text : "T"},
                                          {"notes", std::string(c.key) == "notes" ? c.text : "n"}, {"start_at", 0}, {"end_at", 0}}),
              failure("failed", c.refusal));
    return;
  }
  // Stops here on failure, since the next line reads the data of a successful answer, and prints
  // the whole answer to show why.
  ASSERT_EQ(saved["ok"], true) << saved.dump();
  EXPECT_EQ(saved["data"][c.key], c.text);
  // Read back by a later run, from the file.
  const Json listed = store.data("reminders", {{"list_id", "work"}});
  // The fixture's reminder "one" comes first and the new one second, hence index 1 below.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1][c.key], c.text);

  Json event{{"calendar_id", "home"}, {"title", "T"}, {"start_at", ms("2026-12-16 09:00")}, {"end_at", ms("2026-12-16 10:00")}};
  event[c.key] = c.text;
  ASSERT_EQ(store.call("event-create", event)["ok"], true);
  const Json events = store.data("events", {{"from", ms("2026-12-16 00:00")}, {"to", ms("2026-12-17 00:00")}});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][c.key], c.text);
}

// The length cases sit on both sides of each limit: 4096 and 65536 bytes are kept, 4097 and 65537
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, Texts,
    ::testing::Values(
        TextCase{"crlf_title", "title", "Call\r\nback", nullptr},
        TextCase{"lone_cr_title", "title", "a\rb", nullptr},
        TextCase{"crlf_notes", "notes", "line one\r\nline two\r\n", nullptr},
        TextCase{"crlf_and_blanks_notes", "notes", "  \r\nx\r", nullptr},
        TextCase{"longest_title", "title", std::string(4096, 't'), nullptr},
        TextCase{"longest_notes", "notes", std::string(65536, 'n'), nullptr},
        TextCase{"nul_title", "title", std::string("Pay ") + std::string(1, '\0') + "rent", "A title cannot hold the NUL character."},
        TextCase{"nul_notes", "notes", std::string(1, '\0'), "Notes cannot hold the NUL character."},
        TextCase{"title_too_long", "title", std::string(4097, 't'), "A title can be at most 4096 bytes."},
        TextCase{"notes_too_long", "notes", std::string(65537, 'n'), "Notes can be at most 65536 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- store files -------------------------------------------------------------------------

TEST(StoreFiles, AnOversizeOrDamagedListFailsWithItsOwnTextWhileAnotherListIsRead) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWork, vtodo("one", "One"));
  // Over 4 MB of well-formed reminders; and one small file holding a 300 KB unfolded line.
  std::string many;
  while (many.size() <= 4 * 1024 * 1024) many += vtodo("r" + std::to_string(many.size()), std::string(200, 'x'));
  // Each UID is built from the text's length so far, which grows with each reminder, so no two are
  // alike. The text alone is already past 4 MB before the calendar lines are put around it.
  store.list("big", "X-WR-CALNAME:Big\r\n", many);
  // The file is far below 4 MB, so it is the line limit that refuses it: 307,200 bytes against
  // 262,144.
  store.list("line", "X-WR-CALNAME:Line\r\n", vtodo("long", std::string(300 * 1024, 'y')));
  const std::string whole = calendar_text("X-WR-CALNAME:Cut\r\n", vtodo("a", "A") + vtodo("b", "B"));
  // Half of the text lacks the closing END:VCALENDAR, as a file cut off in mid-write would.
  write_file(store.list_path("cut"), whole.substr(0, whole.size() / 2));
  // An empty file counts as damaged and not as a list without reminders.
  write_file(store.list_path("empty"), "");
  // The last line is a proper END:VCALENDAR, so a check of the ending alone would let this
  // through.
  write_file(store.list_path("garbage"), "\x89PNG\r\n\x1a\nnot a calendar at all\r\nEND:VCALENDAR\r\n");

  const std::string too_large = "its file is over 4 MB or has a line over 256 KB.";
  const std::vector<std::pair<const char*, std::string>> expected{
      {"big", too_large}, {"line", too_large}, {"cut", "its file is damaged."},
      {"empty", "its file is damaged."}, {"garbage", "its file is damaged."}};
  for (const auto& [id, why] : expected) {
    // The message quotes the list's id, such as "big", and not its display name "Big".
    const std::string text = "The list \"" + std::string(id) + "\" could not be read: " + why;
    const std::string before = read_file(store.list_path(id));
    EXPECT_EQ(store.call("reminders", {{"list_id", id}}), failure("failed", text)) << id;
    EXPECT_EQ(store.call("reminder-save", {{"list_id", id}, {"title", "New"}}), failure("failed", text)) << id;
    // Most of these files hold no reminder "a", yet the expected text is still the one about the
    // file: an unreadable list is reported ahead of an unknown id.
    EXPECT_EQ(store.call("reminder-save", {{"id", "a"}, {"list_id", id}, {"title", "New"}}), failure("failed", text)) << id;
    EXPECT_EQ(read_file(store.list_path(id)), before) << id;
  }
  // Every list is still listed, and the readable one answers and saves.
  EXPECT_EQ(store.data("reminder-lists").size(), 6u);
  EXPECT_EQ(store.data("reminders", {{"list_id", "work"}})[0]["title"], "One");
  EXPECT_EQ(store.data("reminder-save", {{"list_id", "work"}, {"title", "Two"}})["title"], "Two");
}

TEST(StoreFiles, ASaveThatWouldGrowAFilePastWhatIsReadIsRefusedAndTheListStaysReadable) {
  Store store;
  store.access("granted", "granted");
  // Nearly 4 MB in about 1,300 reminders: every run below reads the whole file, and few large
  // reminders keep each run short on a busy machine (tens of thousands of small ones take the
  // helper about a second of processor time per run).
  std::string many;
  while (many.size() < 4 * 1024 * 1024 - 40 * 1024) many += long_vtodo("r" + std::to_string(many.size()), 3000);
  // The loop stops within one reminder, about 3.2 KB, of 4 MB less 40 KB. That leaves roughly 37
  // KB free: too little for the 60,000 bytes of notes below, ample for the small reminder after
  // it. Changing either size must keep both true.
  store.list("full", "X-WR-CALNAME:Full\r\n", many);
  const std::string before = read_file(store.list_path("full"));
  EXPECT_EQ(store.call("reminder-save", {{"list_id", "full"}, {"title", "More"}, {"notes", std::string(60000, 'n')}}),
            failure("failed", "Reminders would not save that: its file would grow past 4 MB."));
  EXPECT_EQ(read_file(store.list_path("full")), before);
  // A small addition still fits, and the list reads back whole.
  EXPECT_EQ(store.data("reminder-save", {{"list_id", "full"}, {"title", "Small"}})["title"], "Small");
  EXPECT_EQ(store.data("reminders", {{"list_id", "full"}}).back()["title"], "Small");
}

TEST(StoreFiles, ADamagedCalendarIsListedUnwritableAndRefusesEventsWhileAnotherIsRead) {
  Store store;
  store.access("granted", "granted");
  store.calendar("home", "X-WR-CALNAME:Home\r\n",
                 vevent("a", "SUMMARY:A\r\nDTSTART:20261216T080000Z\r\nDTEND:20261216T090000Z\r\n"));
  // Breaks off inside a date, with neither the event nor the calendar closed.
  write_file(store.calendar_path("broken"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:2026");
  const Json calendars = store.data("calendars");
  ASSERT_EQ(calendars.size(), 2u);
  EXPECT_EQ(calendars[0]["id"], "broken");
  EXPECT_EQ(calendars[0]["writable"], false);
  EXPECT_EQ(store.call("event-create", {{"calendar_id", "broken"}, {"title", "T"}, {"start_at", 0}, {"end_at", 0}}),
            failure("failed", "The calendar \"broken\" could not be read: its file is damaged."));
  // No calendar is named here, so the damaged one is passed over and the answer holds the event
  // from "home" alone.
  const Json events = store.data("events", {{"from", ms("2026-12-16 00:00")}, {"to", ms("2026-12-17 00:00")}});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["title"], "A");
  // Asked for on its own, the damaged calendar says why instead of answering that it holds nothing.
  EXPECT_EQ(store.call("events", {{"from", ms("2026-12-16 00:00")}, {"to", ms("2026-12-17 00:00")}, {"calendar_ids", {"broken"}}}),
            failure("failed", "The calendar \"broken\" could not be read: its file is damaged."));
}

// ---- series ------------------------------------------------------------------------------

class Series : public ::testing::Test {
 protected:
  void SetUp() override { store.access("granted", "granted"); }
  // With no argument the request names no calendar; with an id it asks for that one. The whole
  // answer is returned, not just its data, so that a test can also expect a refusal.
  Json day(const char* calendar_ids_first = nullptr) {
    Json input{{"from", ms("2026-12-16 00:00")}, {"to", ms("2026-12-17 00:00")}};
    if (calendar_ids_first) input["calendar_ids"] = {calendar_ids_first};
    return store.call("events", input);
  }
  Store store;
};

// The storm has about 54,000 starts left in the day and is cut at 1000, the last at 08:16:39 UTC.
// Lunch starts at 11:00 UTC, so a single cut over all events in time order would lose it; its
// presence shows that the limit applies to each series.
TEST_F(Series, ASeriesThatOverlapsItselfIsCutAtItsShareOfTheAnswer) {
  // A few hundred bytes: every second, each lasting two hours.
  store.calendar("home", "",
                 vevent("storm", "SUMMARY:Storm\r\nDTSTART:20261216T080000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=SECONDLY\r\n") +
                     vevent("lunch", "SUMMARY:Lunch\r\nDTSTART:20261216T110000Z\r\nDTEND:20261216T120000Z\r\n"));
  const Json answer = day();
  ASSERT_EQ(answer["ok"], true);
  int storm = 0, lunch = 0;
  // The conditional picks the counter itself, so the increment lands on that variable. Anything
  // not titled "Storm" counts as lunch, and a stray event would break the count of 1.
  for (const auto& event : answer["data"]) (event["title"] == "Storm" ? storm : lunch)++;
  EXPECT_EQ(storm, 1000);
  EXPECT_EQ(lunch, 1);
}

TEST_F(Series, AnAnswerOverItsMostIsRefusedWithAText) {
  std::string items;
  // Eleven series, even when cut to 1000 each, still make 11,000 events. The expected result is a
  // refusal and not a shortened answer.
  for (int i = 0; i < 11; ++i) {
    items += vevent("s" + std::to_string(i), "SUMMARY:S\r\nDTSTART:20261216T080000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=SECONDLY\r\n");
  }
  store.calendar("home", "", items);
  store.calendar("work", "", vevent("w", "SUMMARY:W\r\nDTSTART:20261216T080000Z\r\nDTEND:20261216T090000Z\r\n"));
  EXPECT_EQ(day(), failure("failed", "Calendar holds too many events in that range to answer at once; ask for a shorter range."));
  // Another calendar on its own still answers.
  EXPECT_EQ(day("work")["data"].size(), 1u);
}

// The minute series has over 3.6 million occurrences before the day asked for, so reaching it must
// not use up the series' share of the answer.
TEST_F(Series, LongSeriesReachTodayWhenTheyBeganYearsAgo) {
  store.calendar(
      "home", "",
      vevent("minutes", "SUMMARY:Tick\r\nDTSTART:20200101T000000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=MINUTELY\r\n") +
          vevent("daily", "SUMMARY:Daily\r\nDTSTART;TZID=Europe/Berlin:20150101T090000\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY\r\n") +
          vevent("friday", "SUMMARY:Friday\r\nDTSTART;TZID=Europe/Berlin:20150130T170000\r\nDURATION:PT1H\r\n"
                           "RRULE:FREQ=MONTHLY;BYDAY=-1FR\r\n") +
          vevent("floating", "SUMMARY:Float\r\nDTSTART:20100101T120000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;INTERVAL=2\r\n"));
  Json minutes = store.data("events", {{"from", ms("2026-12-16 10:00")}, {"to", ms("2026-12-16 11:00")}});
  int ticks = 0;
  for (const auto& event : minutes) ticks += event["title"] == "Tick" ? 1 : 0;
  // Starts run from 10:00 to 10:59. The tick that ends at 10:00 and the one that starts at 11:00
  // merely touch the range and do not count; otherwise there would be 62.
  EXPECT_EQ(ticks, 60);
  EXPECT_EQ(minutes[0]["start_at"], ms("2026-12-16 10:00"));

  // The minute series is in this range too, with far more than 1000 occurrences, and must not
  // crowd out the three sparse ones. Its events are skipped when the starts are sorted by title.
  Json december = store.data("events", {{"from", ms("2026-12-16 00:00")}, {"to", ms("2026-12-31 00:00")},
                                        {"calendar_ids", {"home"}}});
  std::vector<long long> daily, friday, floating;
  for (const auto& event : december) {
    if (event["title"] == "Daily") daily.push_back(event["start_at"]);
    if (event["title"] == "Friday") friday.push_back(event["start_at"]);
    if (event["title"] == "Float") floating.push_back(event["start_at"]);
  }
  // The range ends as the 31st begins, so the days are the 16th to the 30th. Stopping here on a
  // wrong count also keeps front() from being called on an empty vector.
  ASSERT_EQ(daily.size(), 15u);
  EXPECT_EQ(daily.front(), ms("2026-12-16 09:00"));
  // BYDAY=-1FR means the last Friday of the month, which is the 25th in December 2026; the 18th
  // must not appear.
  EXPECT_EQ(friday, (std::vector<long long>{ms("2026-12-25 17:00")}));
  // Every other day from 1 January 2010, at noon in the user's zone: 16 December 2026 is day 6193,
  // so the series keeps its step and comes on the 17th, 19th, … 29th.
  ASSERT_FALSE(floating.empty());
  EXPECT_EQ(floating.front(), ms("2026-12-17 12:00"));
  EXPECT_EQ(floating.size(), 7u);
}

}  // namespace
}  // namespace vantle::apple::testing
