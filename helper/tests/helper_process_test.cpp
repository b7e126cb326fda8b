// The real vantle-apple program, run as a process against store folders made for each test.

#include "support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace vantle::apple::testing {
namespace {

// ---- the wire ----------------------------------------------------------------------------

struct WireCase {
  // Doubles as the suffix of the generated test name and as what PrintTo shows on a failure. Names
  // therefore have to be unique in the table and made of letters, digits and underscores, as
  // GoogleTest requires.
  const char* name;
  std::vector<std::string> args;
  const char* input;
  Json expected;
  friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }
};

// One row is one run of the program: its arguments, the raw text on its stdin and the answer
// expected back. A new protocol rule is covered by adding a row, not a test body.
class WireTable : public ::testing::TestWithParam<WireCase> {};

// Access to both kinds is granted before the run, so a row that reaches a real command is not
// stopped by the permission failure. The "reminders" row, for instance, has to get as far as the
// check for its list_id.
TEST_P(WireTable, AnswersOneLineAndExitsZero) {
  Store store;
  store.access("granted", "granted");
  const auto& c = GetParam();
  Json answer = answer_of(run_helper(c.args, c.input, store.env()));
  // The status names the store's access file, which lies in this test's own folder.
  if (answer.contains("data") && answer["data"].is_object() && answer["data"].contains("access_file")) {
    // The path differs from run to run, so no row can hold it. It is checked here against this
    // store and then erased, which lets the rest of the answer be compared whole with the row's
    // expected value.
    EXPECT_EQ(answer["data"]["access_file"], (store.path() / "access.json").string());
    answer["data"].erase("access_file");
  }
  EXPECT_EQ(answer, c.expected);
}

// Lacks the access_file entry on purpose, because the test takes that entry out before comparing.
// Both grants match the access the test body sets up.
const Json kStatus = {{"ok", true}, {"data", {{"available", true}, {"reminders", "granted"}, {"calendar", "granted"}}}};

// The rows keep apart inputs that look alike. Nothing, or nothing but blanks and line breaks,
// counts as an empty request, while "[]" and a cut-off object are refused. Command words match
// with their case, so "Status" is unknown, and words after the first are ignored. The last row
// sends empty input to a command that needs an argument: the answer is about the missing list_id,
// not about bad JSON.
INSTANTIATE_TEST_SUITE_P(
    Protocol, WireTable,
    ::testing::Values(
        WireCase{"no_argument", {}, "{}", failure("failed", "Usage: vantle-apple <command>, JSON arguments on stdin.")},
        WireCase{"blank_input", {"status"}, "", kStatus},
        WireCase{"blanks_and_line_breaks", {"status"}, " \r\n\t \n", kStatus},
        WireCase{"padded_empty_object", {"status"}, " {} ", kStatus},
        WireCase{"empty_array", {"status"}, "[]", failure("failed", "The request was not a JSON object.")},
        WireCase{"broken_json", {"status"}, "{\"kind\"", failure("failed", "The request was not a JSON object.")},
        WireCase{"capitalised_word", {"Status"}, "{}", failure("failed", "Unknown command \"Status\".")},
        WireCase{"unknown_word", {"reminder"}, "{}", failure("failed", "Unknown command \"reminder\".")},
        WireCase{"further_arguments_ignored", {"status", "extra", "--x"}, "", kStatus},
        WireCase{"empty_input_is_an_empty_request", {"reminders"}, "", failure("failed", "A list_id is needed.")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- access ------------------------------------------------------------------------------

/** The status as the store's folder gives it, its access file named. */
Json status_of(const Store& store, const char* reminders, const char* calendar) {
  // The answer always carries all four entries, so the comparison covers the kind a test did not
  // touch as well as the one it did.
  return Json{{"available", true}, {"reminders", reminders}, {"calendar", calendar}, {"access_file", (store.path() / "access.json").string()}};
}

// The first status is asked before any access is set, which shows that a store without decisions
// answers "undetermined" for both kinds. Write-only access to the calendar is reported as
// "denied", since a helper that may not read events cannot list them, and the calendars command
// then fails with the same permission error as for a refusal.
TEST(AccessFile, StatusReadsItAndWriteOnlyCountsAsDenied) {
  Store store;
  EXPECT_EQ(store.data("status"), status_of(store, "undetermined", "undetermined"));
  store.access("denied", "write-only");
  EXPECT_EQ(store.data("status"), status_of(store, "denied", "denied"));
  EXPECT_EQ(store.call("reminders", {{"list_id", "x"}}),
            failure("permission", "Vantle has not been given access to Reminders."));
  EXPECT_EQ(store.call("calendars"), failure("permission", "Vantle has not been given access to Calendar."));
}

// VANTLE_ACCESS_UNDECIDED stands in for the user's reply to the system's question and matters only
// while the kind is undecided. Reminders get "deny" first, so the later "grant" changes nothing
// and the answer stays "denied". The two kinds are decided separately, which the final status
// confirms.
TEST(AccessFile, AnUndecidedRequestIsAnsweredByTheSettingAndRemembered) {
  Store store;
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}}, {{"VANTLE_ACCESS_UNDECIDED", "deny"}})["data"], "denied");
  EXPECT_EQ(store.call("request-access", {{"kind", "calendar"}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "granted");
  // Decided once, a later request is only a re-read.
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "denied");
  EXPECT_EQ(store.data("status"), status_of(store, "denied", "granted"));
  // The kind is matched with its case: "Reminders" is not "reminders", and it fails instead of
  // being taken for the nearest kind.
  EXPECT_EQ(store.call("request-access", {{"kind", "Reminders"}}),
            failure("failed", "request-access needs a kind of \"reminders\" or \"calendar\"."));
}

// Walks one kind through denied, undetermined and granted, and the other through denied,
// undetermined and denied. The "again" flag undoes a refusal but never decides anything itself, so
// it takes a second, plain request to reach a new decision.
TEST(AccessFile, AskingAgainForgetsARefusalAndGrantsNothing) {
  Store store;
  store.access("denied", "denied");
  // A plain request only reads the refusal again.
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "denied");
  // Asked again, the refusal is forgotten and the kind left undecided, whatever an undecided request
  // would be answered; the other kind's decision stays.
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}, {"again", true}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "undetermined");
  // Checks that forgetting the refusal was written to the store and not merely answered, and that
  // the calendar's own refusal was left in place.
  EXPECT_EQ(store.data("status"), status_of(store, "undetermined", "denied"));
  // Only the user's own request decides it, as an undecided one.
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "granted");
  EXPECT_EQ(store.call("request-access", {{"kind", "calendar"}, {"again", true}}, {{"VANTLE_ACCESS_UNDECIDED", "grant"}})["data"], "undetermined");
  EXPECT_EQ(store.call("request-access", {{"kind", "calendar"}}, {{"VANTLE_ACCESS_UNDECIDED", "deny"}})["data"], "denied");
  // A grant is never taken back by asking again.
  EXPECT_EQ(store.call("request-access", {{"kind", "reminders"}, {"again", true}}, {{"VANTLE_ACCESS_UNDECIDED", "deny"}})["data"], "granted");
}

// The user's decisions, reminders and events are theirs alone: the store's folders and new files are
// made for the user only, whatever the mask the helper was started with.
TEST(AccessFile, IsMadeForTheUserAloneInAFolderOnlyTheyEnter) {
  Store store;
  // Two levels are missing here, "made" and "event-store", so the helper has to create both. Each
  // is checked below, because a parent folder left open would not be noticed by looking at the
  // store folder alone.
  const std::filesystem::path fresh = store.path() / "made" / "event-store";
  // A child process inherits the mask. With 0 nothing is taken away from the modes the helper asks
  // for, so the permissions seen below are the ones it chose itself. The old mask is put back
  // before the checks, as it belongs to the whole test process and later tests create files too.
  const mode_t before = ::umask(0);
  const Json answer = store.call("request-access", {{"kind", "calendar"}}, {{"VANTLE_EVENT_STORE", fresh.string()},
                                                                          {"VANTLE_ACCESS_UNDECIDED", "grant"}});
  ::umask(before);
  EXPECT_EQ(answer["data"], "granted");
  namespace fs = std::filesystem;
  // The expected modes are 0700 for both folders and 0600 for the file. Masking with perms::mask
  // keeps just the permission bits for the comparison.
  EXPECT_EQ(fs::status(fresh.parent_path()).permissions() & fs::perms::mask, fs::perms::owner_all);
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::mask, fs::perms::owner_all);
  EXPECT_EQ(fs::status(fresh / "access.json").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AccessFile, AnAccessRequestWaitsForTheUserBeyondTheTimeLimit) {
  Store store;
  // Started without waiting for its end, because the decision has to arrive while it runs. The
  // limit of 50 ms is far shorter than the sleep of 400 ms, so a helper that applied the limit to
  // this command would have answered with a failure long before the grant is written.
  Helper waiting({"request-access"}, R"({"kind":"calendar"})",
                 store.env({{"VANTLE_ACCESS_UNDECIDED", "wait"}, {"VANTLE_HELPER_TIME_LIMIT_MS", "50"}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // well past the limit other commands have
  // Plays the user's part: the running helper has to notice the changed access file by itself.
  // Reminders stay undetermined, so the answer "granted" can come from the calendar's entry alone.
  store.access("undetermined", "granted");
  EXPECT_EQ(answer_of(waiting.finish()), (Json{{"ok", true}, {"data", "granted"}}));
}

// ---- reminders ---------------------------------------------------------------------------

const std::string kWorkHeader = "X-WR-CALNAME:Work\r\nX-APPLE-CALENDAR-COLOR:#1BADF8FF\r\nX-VANTLE-ACCOUNT:Local\r\n";

// Each property in lines must bring its own CRLF, because END:VTODO is appended directly after
// them. An empty string gives an entry with nothing but its UID.
std::string todo(const std::string& uid, const std::string& lines) {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\n" + lines + "END:VTODO\r\n";
}

// Covers which reminders are listed, in which order, and how the fields of a stored entry turn
// into a record. The expected times show that ms() reads local time one hour ahead of UTC in
// December: 12:00Z is compared with 13:00 local.
TEST(Reminders, IncompleteFirstThenCompletedSinceATimeEachOnce) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWorkHeader,
             todo("open", "SUMMARY:Open\r\nDUE;VALUE=DATE:20261216\r\nPRIORITY:5\r\n") +
                 todo("recent", "SUMMARY:Recent\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261210T080000Z\r\n") +
                 todo("old", "SUMMARY:Old\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261201T080000Z\r\n") +
                 todo("twice", "SUMMARY:Twice\r\nDUE;TZID=Europe/Berlin:20261216T143000\r\nPRIORITY:2\r\n"
                               "LAST-MODIFIED:20261214T120000Z\r\n") +
                 todo("twice", "SUMMARY:Twice done\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261212T080000Z\r\n"));
  // Has no header at all, which exercises the fallbacks: the title is taken from the list's id,
  // the colour is null and the account is an empty string.
  store.list("other", "", todo("elsewhere", "SUMMARY:Elsewhere\r\n"));

  // The lists come back with "other" before "work" although "work" was written first, so the order
  // does not follow creation. The stored colour #1BADF8FF loses its last two digits and is
  // answered as #1BADF8.
  EXPECT_EQ(store.data("reminder-lists"),
            (Json{{{"id", "other"}, {"title", "other"}, {"colour", nullptr}, {"account", ""}},
                  {{"id", "work"}, {"title", "Work"}, {"colour", "#1BADF8"}, {"account", "Local"}}}));

  auto ids = [](const Json& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r["id"]);
    return out;
  };
  // The file holds the UID "twice" two times, once incomplete and once completed. Without
  // completed_since only incomplete entries are listed, so it appears a single time here, as the
  // open one.
  EXPECT_EQ(ids(store.data("reminders", {{"list_id", "work"}})), (std::vector<std::string>{"open", "twice"}));
  EXPECT_EQ(ids(store.data("reminders", {{"list_id", "work"}, {"completed_since", "1797000000000"}})),
            (std::vector<std::string>{"open", "twice"}));
  // With the limit at 5 December, "recent", completed on the 10th, is added and "old", completed
  // on the 1st, is not. The completed copy of "twice" from the 12th is also late enough, but its
  // id is already listed as incomplete, and an id is given once.
  auto records = store.data("reminders", {{"list_id", "work"}, {"completed_since", ms("2026-12-05 00:00")}});
  EXPECT_EQ(ids(records), (std::vector<std::string>{"open", "twice", "recent"}));

  // A due date without a time becomes local midnight with due_has_time false, so a caller can tell
  // it from a reminder really due at 00:00. Priority 5 is not urgent, whereas priority 2 in the
  // next record is. Missing fields are answered as null, not left out.
  EXPECT_EQ(records[0], (Json{{"id", "open"}, {"list_id", "work"}, {"title", "Open"}, {"notes", nullptr},
                              {"completed", false}, {"completed_at", nullptr}, {"due_at", ms("2026-12-16 00:00")},
                              {"due_has_time", false}, {"modified_at", nullptr}, {"urgent", false}}));
  EXPECT_EQ(records[1]["due_at"], ms("2026-12-16 14:30"));
  EXPECT_EQ(records[1]["due_has_time"], true);
  EXPECT_EQ(records[1]["urgent"], true);
  EXPECT_EQ(records[1]["modified_at"], ms("2026-12-14 13:00"));
  EXPECT_EQ(records[2]["completed_at"], ms("2026-12-10 09:00"));

  EXPECT_EQ(store.call("reminders", {{"list_id", "gone"}}), failure("not_found", "That list is no longer in Reminders."));
}

// Follows one reminder through its life. Each step reads what the previous one stored, so the
// order of the calls matters: the alarm check needs the due time set at creation, and the final
// listing needs the completion.
TEST(ReminderSave, CreatesUpdatesCompletesAndMovesItsAlarm) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWorkHeader, todo("kept", "SUMMARY:Kept\r\n"));

  auto created = store.data("reminder-save", {{"list_id", "work"}, {"title", "  Call the bank "},
                                              {"notes", "Ask about fees"}, {"due_at", ms("2026-12-16 09:00")},
                                              {"due_has_time", true}, {"urgent", true}});
  const std::string id = created["id"];
  EXPECT_FALSE(id.empty());
  // The blanks around the title are kept exactly as sent; the save does not trim them. The same
  // text is expected again after the update and after the listing.
  EXPECT_EQ(created["title"], "  Call the bank ");
  EXPECT_EQ(created["due_at"], ms("2026-12-16 09:00"));
  EXPECT_EQ(created["due_has_time"], true);
  EXPECT_EQ(created["urgent"], true);
  EXPECT_TRUE(created["modified_at"].is_number());

  // A part of it: only the notes change.
  auto updated = store.data("reminder-save", {{"id", id}, {"notes", nullptr}});
  // An explicit null clears a field, while a field absent from the request keeps its value. The
  // title and due time were not sent, so they have to come back unchanged.
  EXPECT_EQ(updated["notes"], nullptr);
  EXPECT_EQ(updated["title"], "  Call the bank ");
  EXPECT_EQ(updated["due_at"], ms("2026-12-16 09:00"));

  // Moving the due time moves the absolute alarm with it.
  store.data("reminder-save", {{"id", id}, {"due_at", ms("2026-12-16 10:00")}});
  // Looks at the file itself, because the answered records do not show alarms. The due time went
  // from 09:00 to 10:00 local, which is 08:00Z to 09:00Z, so the old trigger must be gone and the
  // new one present. Checking for the new one alone would let a leftover alarm pass.
  std::string file = read_file(store.list_path("work"));
  EXPECT_EQ(file.find("TRIGGER;VALUE=DATE-TIME:20261216T080000Z"), std::string::npos) << file;
  EXPECT_NE(file.find("TRIGGER;VALUE=DATE-TIME:20261216T090000Z"), std::string::npos) << file;

  // Taken before the call to give a lower bound for the completion time. It is cut to whole
  // seconds and loosened by one more second, so a stamp kept only to the second still passes: a
  // start at 12.9 s gives a bound of 11 s, and a stamp of 12 s is accepted.
  const auto before = std::chrono::system_clock::now();
  auto completed = store.data("reminder-save", {{"id", id}, {"completed", true}});
  EXPECT_EQ(completed["completed"], true);
  const auto stamp = std::chrono::milliseconds(completed["completed_at"].get<long long>());
  EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()) - std::chrono::seconds(1),
            stamp);

  // Read back by a fresh run: completed, and still listed since a time before it.
  auto listed = store.data("reminders", {{"list_id", "work"}, {"completed_since", ms("2026-01-01 00:00")}});
  // Stops the test if the count is wrong, since the lines below index into the array. The open
  // reminder "kept" comes first and the completed one after it, as incomplete reminders lead the
  // list.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], "kept");
  EXPECT_EQ(listed[1]["id"], id);
  EXPECT_EQ(listed[1]["title"], "  Call the bank ");
  EXPECT_EQ(listed[1]["completed"], true);
}

// The title alone is changed, and the rest of the entry must survive the rewrite. The relative
// alarm keeps its -PT15M form instead of being turned into an instant, and DUE keeps its time
// zone. The absolute trigger at 08:00Z matches the due time of 09:00 in Berlin, so a save that
// added its own alarm would leave the same instant in the file twice.
TEST(ReminderSave, KeepsRelativeAlarmsAndTheDueDateItWasNotAskedToChange) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWorkHeader,
             todo("r", "SUMMARY:Rent\r\nDUE;TZID=Europe/Berlin:20261216T090000\r\nPRIORITY:1\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20261216T080000Z\r\nEND:VALARM\r\n"));
  auto saved = store.data("reminder-save", {{"id", "r"}, {"title", "Rent!"}});
  EXPECT_EQ(saved["due_at"], ms("2026-12-16 09:00"));
  const std::string file = read_file(store.list_path("work"));
  EXPECT_NE(file.find("TRIGGER:-PT15M"), std::string::npos) << file;
  EXPECT_NE(file.find("DUE;TZID=Europe/Berlin:20261216T090000"), std::string::npos) << file;
  // Searches on from just past the first match, so a hit means a second copy of the instant. DUE
  // does not get in the way, as it is written in local time as 20261216T090000.
  EXPECT_EQ(file.find("20261216T080000Z", file.find("20261216T080000Z") + 1), std::string::npos) << "alarm doubled";
}

// Tries both ways of writing, changing a reminder found by its id and adding one by list_id,
// because each has to find out for itself that the list is read-only. The message uses the list's
// title, not its id.
TEST(ReminderSave, AReadOnlyListRefusesAndItsFileStaysAsItWas) {
  Store store;
  store.access("granted", "granted");
  store.list("shared", "X-WR-CALNAME:Shared\r\nX-VANTLE-READ-ONLY:TRUE\r\n", todo("r", "SUMMARY:Rent\r\nDESCRIPTION:Keep\r\n"));
  const std::string before = read_file(store.list_path("shared"));
  EXPECT_EQ(store.call("reminder-save", {{"id", "r"}, {"notes", nullptr}}),
            failure("failed", "The list \"Shared\" is read-only, so its reminders cannot be changed."));
  EXPECT_EQ(store.call("reminder-save", {{"list_id", "shared"}, {"title", "New"}}),
            failure("failed", "The list \"Shared\" is read-only, so its reminders cannot be changed."));
  EXPECT_EQ(read_file(store.list_path("shared")), before);
}

// A save reads the list's file, adds to it and writes it back, so two overlapping saves could drop
// one another's entry. All sixteen helpers are started before the first is waited for, to make
// them overlap. Each must report success, and all sixteen titles must then be in the list.
TEST(ReminderSave, TwoHelpersSavingToOneListAtOnceLoseNothing) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWorkHeader, "");
  constexpr int kEach = 8;
  std::vector<std::unique_ptr<Helper>> running;
  for (int i = 0; i < 2 * kEach; ++i) {
    Json input{{"list_id", "work"}, {"title", "Task " + std::to_string(i)}};
    running.push_back(std::make_unique<Helper>(std::vector<std::string>{"reminder-save"}, input.dump(), store.env()));
  }
  for (auto& helper : running) EXPECT_EQ(answer_of(helper->finish())["ok"], true);
  // The titles differ by number, "Task 0" to "Task 15", so the size of the set counts distinct
  // saves. A lost entry makes it smaller than 16, and a repeated title cannot make up for it.
  std::set<std::string> titles;
  for (const auto& r : store.data("reminders", {{"list_id", "work"}})) titles.insert(r["title"].get<std::string>());
  EXPECT_EQ(titles.size(), 2u * kEach);
}

// Treating an unreadable file as an empty list would make the next save replace it and lose what
// is left of it. Both reading and saving therefore fail, and the file must stay the same to the
// byte. The message names the list by its id, as no title can be read.
TEST(ReminderSave, ADamagedListFileIsNeverOverwritten) {
  Store store;
  store.access("granted", "granted");
  write_file(store.list_path("work"), "BEGIN:VTODO\r\nUID:lost\r\n");  // no calendar around it
  const std::string before = read_file(store.list_path("work"));
  const Json damaged = failure("failed", "The list \"work\" could not be read: its file is damaged.");
  EXPECT_EQ(store.call("reminders", {{"list_id", "work"}}), damaged);
  EXPECT_EQ(store.call("reminder-save", {{"list_id", "work"}, {"title", "New"}}), damaged);
  EXPECT_EQ(read_file(store.list_path("work")), before);
}

// An empty VANTLE_EVENT_STORE counts as not set, so the store falls back to a folder below
// XDG_DATA_HOME. The answer would be "granted" wherever the store lay, so the test also reads the
// access file at the expected path.
TEST(StoreFolder, DefaultsToTheUsersDataFolder) {
  TempFolder data;
  auto answer = answer_of(run_helper({"request-access"}, R"({"kind":"reminders"})",
                                     {{"VANTLE_EVENT_STORE", ""}, {"XDG_DATA_HOME", data.path().string()},
                                      {"VANTLE_ACCESS_UNDECIDED", "grant"}}));
  EXPECT_EQ(answer["data"], "granted");
  EXPECT_NE(read_file(data.path() / "com.vantle.desktop" / "event-store" / "access.json").find("granted"),
            std::string::npos);
}

// ---- calendar ----------------------------------------------------------------------------

std::string vevent(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

const std::string kHomeHeader = "X-WR-CALNAME:Home\r\nCOLOR:#FF8000\r\n";

// An occurrence is identified by its UID and its start in milliseconds, joined by "@". Occurrences
// of one repeating event thus get different ids, and moving an event changes its id while its UID
// stays.
std::string id_at(const char* uid, const char* local) { return std::string(uid) + "@" + std::to_string(ms(local)); }

// Gives each test a fresh store with one writable calendar, "home", and one read-only calendar,
// "team". The tests rely on the exact times set up here, so a changed or added event can alter the
// results of several of them.
class Calendar : public ::testing::Test {
 protected:
  void SetUp() override {
    store.access("granted", "granted");
    // The standup repeats weekly six times from 1 December. The 8th is excluded, the 15th is moved
    // from 09:00 to 10:00 by its own entry, and the sixth falls on 5 January 2027. The trip's
    // DTEND of the 16th is exclusive, so it covers the 14th and 15th. "long" is written before
    // "short" with the same start, so file order cannot pass for sorting.
    store.calendar(
        "home", kHomeHeader,
        vevent("standup",
               "SUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20261201T090000\r\n"
               "DTEND;TZID=Europe/Berlin:20261201T091500\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
               "EXDATE;TZID=Europe/Berlin:20261208T090000\r\n") +
            vevent("standup", "SUMMARY:Standup moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261215T090000\r\n"
                              "DTSTART;TZID=Europe/Berlin:20261215T100000\r\nDTEND;TZID=Europe/Berlin:20261215T101500\r\n") +
            vevent("trip", "SUMMARY:Trip\r\nDTSTART;VALUE=DATE:20261214\r\nDTEND;VALUE=DATE:20261216\r\n"
                           "LOCATION:Lisbon\r\nURL:https://example.org/trip\r\n") +
            vevent("long", "SUMMARY:Long\r\nDTSTART:20261216T080000Z\r\nDTEND:20261216T090000Z\r\n") +
            vevent("short", "SUMMARY:Short\r\nDTSTART:20261216T080000Z\r\nDTEND:20261216T083000Z\r\n"));
    // Gives its length as DURATION instead of DTEND, so the end has to be worked out: 13:00Z plus
    // one hour is 14:00 to 15:00 local.
    store.calendar("team", "X-WR-CALNAME:Team\r\nX-VANTLE-READ-ONLY:TRUE\r\n",
                   vevent("review", "SUMMARY:Review\r\nDTSTART:20261216T130000Z\r\nDURATION:PT1H\r\n"));
  }
  std::vector<std::string> ids(const Json& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r["id"]);
    return out;
  }
  // A null calendar_ids asks for events from every calendar, and an array such as {"home"} limits
  // the answer to the calendars named.
  Json range(const char* from, const char* to, Json calendar_ids = nullptr) {
    return store.data("events", {{"from", ms(from)}, {"to", ms(to)}, {"calendar_ids", calendar_ids}});
  }
  Store store;
};

TEST_F(Calendar, ListsCalendarsWithColourAndWritability) {
  EXPECT_EQ(store.data("calendars"),
            (Json{{{"id", "home"}, {"title", "Home"}, {"colour", "#FF8000"}, {"account", ""}, {"writable", true}},
                  {{"id", "team"}, {"title", "Team"}, {"colour", nullptr}, {"account", ""}, {"writable", false}}}));
}

// Five standups would fall in December, and the excluded 8th leaves four; the sixth repeat lies
// beyond the range. The moved one carries its new start, 10:00, in its id and is listed once, not
// also at 09:00. "short" and "long" both start at 09:00, and the one that ends first comes first.
TEST_F(Calendar, ExpandsRepeatsSkipsExdatesAppliesOverridesAndSorts) {
  auto events = range("2026-12-01 00:00", "2027-01-01 00:00", {"home"});
  EXPECT_EQ(ids(events), (std::vector<std::string>{
                             id_at("standup", "2026-12-01 09:00"), id_at("trip", "2026-12-14 00:00"),
                             id_at("standup", "2026-12-15 10:00"), id_at("short", "2026-12-16 09:00"),
                             id_at("long", "2026-12-16 09:00"), id_at("standup", "2026-12-22 09:00"),
                             id_at("standup", "2026-12-29 09:00")}));
  EXPECT_EQ(events[2]["title"], "Standup moved");
  EXPECT_EQ(events[1], (Json{{"id", id_at("trip", "2026-12-14 00:00")}, {"calendar_id", "home"},
                             {"calendar_title", "Home"}, {"colour", "#FF8000"}, {"title", "Trip"},
                             {"notes", nullptr}, {"location", "Lisbon"}, {"url", "https://example.org/trip"},
                             {"start_at", ms("2026-12-14 00:00")}, {"end_at", ms("2026-12-16 00:00")},
                             {"all_day", true}}));
}

TEST_F(Calendar, ARangeTakesWhatOverlapsIt) {
  // The trip began the day before and still counts, as it lasts through the 15th. The moved
  // standup runs from 10:00 to 10:15 and only its first five minutes are inside the range, which
  // is enough.
  EXPECT_EQ(ids(range("2026-12-15 09:30", "2026-12-15 10:05")),
            (std::vector<std::string>{id_at("trip", "2026-12-14 00:00"), id_at("standup", "2026-12-15 10:00")}));
  EXPECT_EQ(ids(range("2026-12-16 14:00", "2026-12-16 14:30")), (std::vector<std::string>{id_at("review", "2026-12-16 14:00")}));
  // Touching an edge is not overlapping: "long" ends at 10:00, just as the range begins, and
  // "review" starts at 14:00, just as it ends.
  EXPECT_EQ(ids(range("2026-12-16 10:00", "2026-12-16 14:00")), (std::vector<std::string>{}));
}

// Follows one event from creation to deletion. Its event_id stays the same throughout and is what
// later calls use, while its id contains the start time and changes when the event moves.
TEST_F(Calendar, CreatesUpdatesAndDeletesOneEvent) {
  EXPECT_EQ(store.call("event-create", {{"calendar_id", "team"}, {"title", "x"}, {"start_at", 0}, {"end_at", 0}}),
            failure("failed", "The calendar \"Team\" is read-only, so events cannot be added to it."));
  auto created = store.data("event-create", {{"calendar_id", "home"}, {"title", "Focus"}, {"notes", "Deep work"},
                                             {"start_at", ms("2026-12-17 09:00")}, {"end_at", ms("2026-12-17 11:00")}});
  const std::string event_id = created["event_id"];
  EXPECT_EQ(created["id"], event_id + "@" + std::to_string(ms("2026-12-17 09:00")));
  EXPECT_EQ(created["notes"], "Deep work");
  EXPECT_EQ(ids(range("2026-12-17 00:00", "2026-12-18 00:00")), (std::vector<std::string>{created["id"]}));

  auto updated = store.data("event-update", {{"event_id", event_id}, {"title", "Focus block"},
                                             {"start_at", ms("2026-12-17 13:00")}, {"end_at", ms("2026-12-17 14:00")}});
  EXPECT_EQ(updated["event_id"], event_id);
  EXPECT_EQ(updated["start_at"], ms("2026-12-17 13:00"));
  EXPECT_EQ(updated["notes"], "Deep work");
  // Half a pair: the times stay, the new title is saved.
  auto half = store.data("event-update", {{"event_id", event_id}, {"title", "Focus, moved later"},
                                          {"start_at", ms("2026-12-17 15:00")}});
  EXPECT_EQ(half["title"], "Focus, moved later");
  EXPECT_EQ(half["start_at"], ms("2026-12-17 13:00"));
  EXPECT_EQ(half["end_at"], ms("2026-12-17 14:00"));
  // A whole pair that ends before it starts is refused, and nothing of the request is saved.
  EXPECT_EQ(store.call("event-update", {{"event_id", event_id}, {"title", "Backwards"},
                                        {"start_at", ms("2026-12-17 15:00")}, {"end_at", ms("2026-12-17 14:59")}}),
            failure("failed", "An event needs a start_at and an end_at that is not before it, in milliseconds."));
  auto stored = range("2026-12-17 00:00", "2026-12-18 00:00");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["title"], "Focus, moved later");
  EXPECT_EQ(stored[0]["start_at"], ms("2026-12-17 13:00"));
  EXPECT_EQ(stored[0]["end_at"], ms("2026-12-17 14:00"));

  // Deleting is repeatable: the second call succeeds and answers false instead of failing.
  // Updating a deleted event is a "not_found" failure, because there is nothing left to change.
  EXPECT_EQ(store.data("event-delete", {{"event_id", event_id}}), (Json{{"deleted", true}}));
  EXPECT_EQ(store.data("event-delete", {{"event_id", event_id}}), (Json{{"deleted", false}}));
  EXPECT_EQ(range("2026-12-17 00:00", "2026-12-18 00:00"), Json::array());
  EXPECT_EQ(store.call("event-update", {{"event_id", event_id}, {"title", "x"}}),
            failure("not_found", "That event is no longer in Calendar."));
}

// No times are sent, so the stored dates have to stay. The end remains midnight on the 16th, the
// exclusive end of a trip lasting the 14th and 15th.
TEST_F(Calendar, RenamingAnAllDayEventKeepsItAllDay) {
  store.data("event-update", {{"event_id", "trip"}, {"title", "Trip to Lisbon"}});
  auto trip = range("2026-12-14 00:00", "2026-12-15 00:00")[0];
  EXPECT_EQ(trip["title"], "Trip to Lisbon");
  EXPECT_EQ(trip["all_day"], true);
  EXPECT_EQ(trip["end_at"], ms("2026-12-16 00:00"));
}

// New times for an event keep its kind: an all-day event takes the whole local days its new
// times touch (at least one) and is stored with dates; a timed event keeps the exact instants.
struct MoveCase {
  const char* name;
  const char* event_id;
  const char* start;
  const char* end;
  bool all_day;
  const char* start_at;  // what the record answers
  const char* end_at;
  const char* dtstart;  // what the calendar file then holds
  const char* dtend;
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

// Calendar already derives from ::testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base and make the class
// ambiguous.
class MoveTable : public Calendar, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, NewTimesKeepTheEventsKind) {
  const MoveCase& c = GetParam();
  auto moved = store.data("event-update", {{"event_id", c.event_id}, {"start_at", ms(c.start)}, {"end_at", ms(c.end)}});
  EXPECT_EQ(moved["all_day"], c.all_day);
  EXPECT_EQ(moved["start_at"], ms(c.start_at));
  EXPECT_EQ(moved["end_at"], ms(c.end_at));
  EXPECT_EQ(moved["id"], std::string(c.event_id) + "@" + std::to_string(ms(c.start_at)));

  // Asks again with the times just answered, to show that the stored event matches the answer. The
  // expected single hit depends on the cases using dates after 5 January 2027, when the last
  // standup of the fixture takes place.
  auto found = range(c.start_at, c.end_at, {"home"});
  ASSERT_EQ(found.size(), 1u) << found.dump();
  Json record = moved;
  // The answer to an update has an event_id that a listed event does not, so it is removed before
  // the two records are compared whole.
  record.erase("event_id");
  EXPECT_EQ(found[0], record);

  const std::string file = read_file(store.calendar_path("home"));
  // The line end is part of the search, so the whole property has to match. Without it, a date
  // such as 20270120 would also be found at the front of a value that goes on with a time.
  EXPECT_NE(file.find(std::string(c.dtstart) + "\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find(std::string(c.dtend) + "\r\n"), std::string::npos) << file;
}

// For the all-day trip, 10:00 to 12:00 on the 20th becomes the 20th with an exclusive end on the
// 21st, and an end at 23:59:59 on the 21st is rounded up to the 22nd. 28 March 2027 has only 23
// hours in Berlin, so adding 24 hours to its midnight would run into the 29th and give the wrong
// end. The timed event is written in UTC: 10:15 local becomes 09:15Z.
INSTANTIATE_TEST_SUITE_P(
    Calendar, MoveTable,
    ::testing::Values(
        MoveCase{"all_day_to_whole_days", "trip", "2027-01-20 00:00", "2027-01-22 00:00", true, "2027-01-20 00:00",
                 "2027-01-22 00:00", "DTSTART;VALUE=DATE:20270120", "DTEND;VALUE=DATE:20270122"},
        MoveCase{"all_day_to_hours_of_one_day", "trip", "2027-01-20 10:00", "2027-01-20 12:00", true,
                 "2027-01-20 00:00", "2027-01-21 00:00", "DTSTART;VALUE=DATE:20270120", "DTEND;VALUE=DATE:20270121"},
        MoveCase{"all_day_ending_just_before_midnight", "trip", "2027-01-20 00:00", "2027-01-21 23:59:59", true,
                 "2027-01-20 00:00", "2027-01-22 00:00", "DTSTART;VALUE=DATE:20270120", "DTEND;VALUE=DATE:20270122"},
        MoveCase{"all_day_of_no_length", "trip", "2027-01-20 10:00", "2027-01-20 10:00", true, "2027-01-20 00:00",
                 "2027-01-21 00:00", "DTSTART;VALUE=DATE:20270120", "DTEND;VALUE=DATE:20270121"},
        MoveCase{"all_day_onto_the_short_day_of_summer_time", "trip", "2027-03-28 00:00", "2027-03-29 00:00", true,
                 "2027-03-28 00:00", "2027-03-29 00:00", "DTSTART;VALUE=DATE:20270328", "DTEND;VALUE=DATE:20270329"},
        MoveCase{"timed_keeps_its_instants", "long", "2027-01-20 10:15", "2027-01-20 10:45", false, "2027-01-20 10:15",
                 "2027-01-20 10:45", "DTSTART:20270120T091500Z", "DTEND:20270120T094500Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// Replaces the fixture's home calendar with a single all-day series on 2, 9 and 16 December. The
// update moves the first day alone: 08:00 to 09:00 on the 3rd widens to the whole of the 3rd,
// while the 9th and 16th keep their places and all three stay all-day.
TEST_F(Calendar, MovingOneDayOfARepeatingAllDayEventKeepsItAllDay) {
  store.calendar("home", kHomeHeader,
                 vevent("gym", "SUMMARY:Gym\r\nDTSTART;VALUE=DATE:20261202\r\nDTEND;VALUE=DATE:20261203\r\n"
                               "RRULE:FREQ=WEEKLY;COUNT=3\r\n"));
  auto moved = store.data("event-update", {{"event_id", "gym"}, {"start_at", ms("2026-12-03 08:00")},
                                           {"end_at", ms("2026-12-03 09:00")}});
  EXPECT_EQ(moved["all_day"], true);
  EXPECT_EQ(moved["start_at"], ms("2026-12-03 00:00"));
  EXPECT_EQ(moved["end_at"], ms("2026-12-04 00:00"));
  auto days = range("2026-12-01 00:00", "2027-01-01 00:00", {"home"});
  std::vector<std::pair<long long, bool>> spans;
  for (const auto& e : days) spans.emplace_back(e["start_at"].get<long long>(), e["all_day"].get<bool>());
  EXPECT_EQ(spans, (std::vector<std::pair<long long, bool>>{{ms("2026-12-03 00:00"), true},
                                                            {ms("2026-12-09 00:00"), true},
                                                            {ms("2026-12-16 00:00"), true}}));
  EXPECT_EQ(days[0]["end_at"], ms("2026-12-04 00:00"));
}

// Addressed by its UID alone, a repeating event stands for its first remaining occurrence, here 1
// December. The rename and the delete both land on it, so the new title disappears with it, and
// the occurrences of the 15th, 22nd and 29th keep their titles.
TEST_F(Calendar, WritesToARepeatingEventTouchOneOccurrence) {
  auto renamed = store.data("event-update", {{"event_id", "standup"}, {"title", "Kick-off"}});
  EXPECT_EQ(renamed["id"], id_at("standup", "2026-12-01 09:00"));
  EXPECT_EQ(store.data("event-delete", {{"event_id", "standup"}}), (Json{{"deleted", true}}));
  auto left = range("2026-12-01 00:00", "2027-01-01 00:00", {"home"});
  std::vector<std::string> titles;
  for (const auto& e : left) {
    // A match at position 0 means the id starts with "standup@". It leaves out the trip, "long"
    // and "short", which are in the same range.
    if (e["id"].get<std::string>().rfind("standup@", 0) == 0) titles.push_back(e["title"]);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Standup moved", "Standup", "Standup"}));
}

// ---- the time limit ----------------------------------------------------------------------

TEST(TimeLimit, AStoreThatNeverAnswersIsAnsweredAsAFailureInTime) {
  Store store;
  store.access("granted", "granted");
  store.list("work", kWorkHeader, "");
  const std::string before = read_file(store.list_path("work"));
  // The lock belongs to this open file, so the helper, opening the file for itself, has to wait
  // for it. O_CLOEXEC keeps the descriptor from being carried into the helper. The lock must be
  // held until run_helper returns, or the save would go through.
  int lock = ::open((store.path() / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);  // another helper stuck inside a write
  auto stuck = run_helper({"reminder-save"}, R"({"list_id":"work","title":"Stuck"})",
                          store.env({{"VANTLE_HELPER_TIME_LIMIT_MS", "300"}}));
  ::close(lock);
  EXPECT_EQ(answer_of(stuck), failure("failed", "Reminders did not answer."));
  EXPECT_EQ(read_file(store.list_path("work")), before);
}

// The input is left open after "{", so the helper never sees its end and the limit has to cover
// reading the request too. With the input closed, the same text would be refused as not being a
// JSON object. The request cannot be read, so the name "Calendar" in the message has to come from
// the command.
TEST(TimeLimit, ARequestThatNeverEndsIsAnsweredInTime) {
  Store store;
  store.access("granted", "granted");
  Helper waiting({"calendars"}, "{", store.env({{"VANTLE_HELPER_TIME_LIMIT_MS", "200"}}), /*close_input=*/false);
  EXPECT_EQ(answer_of(waiting.finish()), failure("failed", "Calendar did not answer."));
}

// ---- the probe -----------------------------------------------------------------------------

int listening_socket(int& port) {
  // Despite its name, the socket is only bound here. The caller calls listen() if it wants
  // connections accepted, and it owns the descriptor and has to close it.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroed, so the port is 0 and the system picks a free one. That keeps tests from clashing over
  // a fixed port, and getsockname below finds out which one was chosen.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

TEST(Probe, AListeningPortIsReadyAndAClosedOneFailsAtOnce) {
  Store store;
  int open_port = 0;
  int listener = listening_socket(open_port);
  ASSERT_EQ(::listen(listener, 4), 0);
  int closed_port = 0;
  ::close(listening_socket(closed_port));  // bound once, now nobody listens there

  // The bound covers both probes together. A refused connection has to be reported when the
  // refusal arrives, not after waiting for a time limit to run out.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(store.data("local-network-probe", {{"host", "127.0.0.1"}, {"port", open_port}}), (Json{{"state", "ready"}}));
  EXPECT_EQ(store.data("local-network-probe", {{"host", "127.0.0.1"}, {"port", closed_port}}),
            (Json{{"state", "failed: Connection refused"}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ::close(listener);
  // An empty host is a failed request, unlike the refused connection above, which is a successful
  // answer whose state describes the failure.
  EXPECT_EQ(store.call("local-network-probe", {{"host", ""}}), failure("failed", "No host given."));
}

}  // namespace
}  // namespace vantle::apple::testing
