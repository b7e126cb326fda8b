// The iCalendar file store used directly, one store object as one helper run holds it, against
// files that another program changes while it runs.

#include "ical_store.h"
#include "support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantle::apple {
namespace {

using testing::calendar_text;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Fields go in as they are, without iCalendar escaping, so callers pass plain words. The uid is
// what store.reminder looks up later.
std::string vtodo(const std::string& uid, const std::string& title) {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nEND:VTODO\r\n";
}

// A set makes the comparison ignore file order. A read that fails is recorded as a test failure
// and then counts as no titles, so the caller still runs on.
std::set<std::string> titles(IcalFileStore& store, const std::string& list_id) {
  std::set<std::string> out;
  const auto all = store.reminders(list_id);
  EXPECT_TRUE(all.has_value());
  for (const auto& reminder : all.value_or(std::vector<Reminder>{})) out.insert(reminder.title);
  return out;
}

// Members are built in this order: list and store both use folder.path(), so folder must stay
// first. The constructor body runs last, so the store already exists when its files are first
// written.
struct ChangedFiles : ::testing::Test {
  ChangedFiles() {
    write_file(folder.path() / "access.json", R"({"reminders":"granted","calendar":"granted"})");
    write_file(list, calendar_text("X-WR-CALNAME:Work\r\n", vtodo("a", "Alpha")));
    // Read once, as a command does before it looks again.
    EXPECT_EQ(store.collections(Kind::reminders).at(0).title, "Work");
    EXPECT_EQ(titles(store, "work"), std::set<std::string>{"Alpha"});
  }
  TempFolder folder;
  std::filesystem::path list = folder.path() / "reminders" / "work.ics";
  IcalFileStore store{StoreSettings{folder.path()}, [] { return 1797400000000.0; }};
};

TEST_F(ChangedFiles, AreReadAgainEvenWhenTheyKeepTheirLength) {
  // Work to Wory and Alpha to Alphb swap one letter each, so the byte count stays the same and a
  // check of the file size alone would miss the change.
  write_file(list, calendar_text("X-WR-CALNAME:Wory\r\n", vtodo("a", "Alphb")));
  EXPECT_EQ(store.collections(Kind::reminders).at(0).title, "Wory");
  EXPECT_EQ(titles(store, "work"), std::set<std::string>{"Alphb"});
  ASSERT_TRUE(store.reminder("a"));
  EXPECT_EQ(store.reminder("a")->title, "Alphb");

  // Cut off before either END line. The list must still be offered, marked as damaged and not
  // writable, while reads give no value instead of the titles read earlier.
  write_file(list, "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:a\r\n");
  const auto lists = store.collections(Kind::reminders);
  EXPECT_EQ(lists.at(0).unreadable, Unreadable::damaged);
  EXPECT_FALSE(lists.at(0).writable);
  EXPECT_FALSE(store.reminders("work").has_value());
  EXPECT_FALSE(store.reminder("a").has_value());
}

TEST_F(ChangedFiles, ASaveBuildsOnWhatTheFileHoldsNowAndIsReadBack) {
  write_file(list, calendar_text("X-WR-CALNAME:Work\r\n", vtodo("a", "Alpha") + vtodo("b", "Beta")));
  Reminder added;
  added.list_id = "work";
  added.title = "Gamma";
  ASSERT_EQ(store.save(added), std::nullopt);
  EXPECT_EQ(titles(store, "work"), (std::set<std::string>{"Alpha", "Beta", "Gamma"}));

  // Changed again after the save: the next save keeps that too.
  std::string text = read_file(list);
  // The last END:VCALENDAR closes the file, so inserting there puts Delta inside the calendar,
  // after the existing items.
  text.insert(text.rfind("END:VCALENDAR"), vtodo("d", "Delta"));
  write_file(list, text);
  // The copy keeps the identity of Beta, so saving it must replace that item: Bravo appears below
  // and Beta does not.
  Reminder renamed = *store.reminder("b");
  renamed.title = "Bravo";
  ASSERT_EQ(store.save(renamed), std::nullopt);
  EXPECT_EQ(titles(store, "work"), (std::set<std::string>{"Alpha", "Bravo", "Gamma", "Delta"}));
}

}  // namespace
}  // namespace vantle::apple
