// The notes entry: a folder of notes read like Notes (limits, newest first, the title search, the
// hidden "Recently Deleted", ids and links that lead out of the folder, the size cap, deep nesting)
// and the two passes of a list through the in-memory source (running as root ignores file modes, so a
// folder cannot be made unreadable).
#include "notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

namespace vantle::apple {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The notes live in root, one level below the temporary dir, so a test can place files outside the
// notes folder that TearDown still removes.
class NotesFolder : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path root;
  void SetUp() override {
    // mkdtemp writes the final name over the X letters, so it needs a writable array and not a
    // literal.
    char tmpl[] = "/tmp/vantle-notes-XXXXXX";
    dir = ::mkdtemp(tmpl);
    root = dir / "notes";
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The id is the path below root, and missing parent folders are made on the way. The time is set
  // last because writing the file would replace it; the unnamed stream has already closed by then.
  void note(const std::string& id, const std::string& html, std::int64_t seconds) {
    const fs::path file = root / id;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << html;
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }
  // Each call builds a new source, so nothing carries over from one answer to the next and a test
  // may change files in between.
  Json answer(const std::vector<std::string>& words, bool denied = false, std::uintmax_t cap = kNoteSizeCap) {
    FolderNotesSource source(root, denied, cap);
    return Json::parse(notes_entry(source, words));
  }
  // at() throws when there is no data, so an error answer fails the test instead of passing as an
  // empty list.
  static std::vector<std::string> ids(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& n : answer.at("data")) out.push_back(n.at("id").get<std::string>());
    return out;
  }
  static std::vector<std::string> titles(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& n : answer.at("data")) out.push_back(n.at("title").get<std::string>());
    return out;
  }
};

TEST_F(NotesFolder, ALimitOfNothingListsSixtyAndAGivenOneTheNewest) {
  // Each note is one second newer than the one before, so Note 64 is the newest and the expected
  // order is fixed.
  for (int i = 0; i < 65; ++i) note("Work/Note " + std::to_string(i) + ".html", "<p>x</p>", 1'700'000'000 + i);
  struct Case {
    std::vector<std::string> words;
    std::size_t count;
  };
  // Zero, a missing word, text and a negative number all give the default of 60. A limit above the
  // 65 notes present gives all 65.
  for (const auto& c : {Case{{"list", "", "0"}, 60}, Case{{"list", ""}, 60}, Case{{"list", "", "many"}, 60}, Case{{"list", "", "-3"}, 60},
                        Case{{"list", "", "5"}, 5}, Case{{"list", "", "100"}, 65}}) {
    SCOPED_TRACE(c.words.size() > 2 ? c.words[2] : "(none)");
    EXPECT_EQ(answer(c.words).at("data").size(), c.count);
  }
  EXPECT_EQ(titles(answer({"list", "", "5"})), (std::vector<std::string>{"Note 64", "Note 63", "Note 62", "Note 61", "Note 60"}));
  // File times are in seconds and answers in milliseconds: 1,700,000,064 becomes
  // 1,700,000,064,000. The title is the file name without its .html ending.
  const Json first = answer({"list", "", "1"}).at("data").at(0);
  EXPECT_EQ(first, (Json{{"id", "Work/Note 64.html"}, {"title", "Note 64"}, {"folder", "Work"}, {"modified_at", 1'700'000'064'000LL}}));
}

TEST_F(NotesFolder, FindsTitlesHoldingTheQueryAndHidesRecentlyDeleted) {
  note("Work/Plan for March.html", "", 300);
  note("Home/Shopping PLAN.html", "", 200);
  note("Home/Deep/Nested/Recipes.html", "", 150);
  // Both deleted notes match the query and are newer than the other matches, so if either slipped
  // through it would head the list. The folder is hidden at the top level and inside another
  // folder alike.
  note("Recently Deleted/Old plan.html", "", 400);
  note("Work/Recently Deleted/Older plan.html", "", 500);
  note("Loose.html", "", 100);
  note("Work/readme.txt", "", 600);
  // The query is trimmed and compared without regard to case, so "  plan " finds both Plan and
  // PLAN. Newest first puts 300 before 200.
  EXPECT_EQ(titles(answer({"list", "  plan ", "0"})), (std::vector<std::string>{"Plan for March", "Shopping PLAN"}));
  // The folder is just the innermost name, so Home/Deep/Nested gives Nested, and a note lying
  // directly in root has an empty one. The text file is absent although it is the newest.
  const Json all = answer({"list", "", "0"}).at("data");
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& n : all) rows.emplace_back(n.at("title"), n.at("folder"));
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"Plan for March", "Work"}, {"Shopping PLAN", "Home"}, {"Recipes", "Nested"}, {"Loose", ""}}));
}

TEST_F(NotesFolder, ReadsANoteWithItsHtmlAndRefusesIdsOutsideTheFolder) {
  // The byte ff is not valid UTF-8 and JSON text must be, so it comes back as the replacement
  // character, bytes ef bf bd. The valid two-byte letter before it passes unchanged.
  note("Work/Plan.html", "<h1>Plan</h1><p>caf\xc3\xa9 \xff</p>", 1'700'000'000);
  std::ofstream(dir / "outside.html") << "secret";
  fs::create_symlink(dir / "outside.html", root / "Work" / "Link.html");
  const Json found = answer({"note", "Work/Plan.html"});
  EXPECT_EQ(found, (Json{{"ok", true},
                         {"data", {{"id", "Work/Plan.html"}, {"title", "Plan"}, {"folder", "Work"}, {"modified_at", 1'700'000'000'000LL},
                                   {"html", "<h1>Plan</h1><p>caf\xc3\xa9 \xef\xbf\xbd</p>"}}}}));
  const Json gone = {{"ok", false}, {"code", "not_found"}, {"message", "That note is no longer in Notes."}};
  // The explicit length of 16 keeps the NUL and the x after the 14 characters of the path. Without
  // it the string would end at the NUL and name a real note. The one shared answer also means a
  // caller cannot tell an outside file from a missing one.
  for (const std::string& id : std::vector<std::string>{"../outside.html", "Work/../../outside.html", (dir / "outside.html").string(), std::string("Work/Plan.html\0x", 16),
                               std::string("Work/Link.html"), std::string("Work"), std::string("Work/Missing.html"), std::string("")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(answer({"note", id}), gone);
  }
}

// Bytes this process has read so far (every read call, the page cache included).
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  // The file holds pairs such as "rchar: 123". Extraction splits at white space, so the colon
  // stays part of the key.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// Where a link leads decides whether it counts, not whether it is a link: Same plan.html points
// back into the folder and is listed under its own name.
TEST_F(NotesFolder, ListsOnlyTheLinksThatStayInsideTheFolder) {
  note("Work/Plan.html", "<p>plan</p>", 300);
  fs::create_directories(dir / "elsewhere");
  std::ofstream(dir / "outside.html") << "secret";
  std::ofstream(dir / "elsewhere" / "Far.html") << "far";
  fs::create_symlink(dir / "outside.html", root / "Work" / "Escape.html");
  // Relative targets start from the folder of the link, so two steps up from notes/Work reach dir
  // and the file outside root.
  fs::create_symlink("../../outside.html", root / "Work" / "Relative escape.html");
  fs::create_symlink(root / "Work" / "Plan.html", root / "Work" / "Same plan.html");
  fs::create_symlink(root / "Work" / "Missing.html", root / "Work" / "Dangling.html");
  // The target is a note, but the link's own name does not end in .html, so it is left out of the
  // list.
  fs::create_symlink(root / "Work" / "Plan.html", root / "Work" / "Renamed.txt");
  fs::create_symlink(dir / "elsewhere", root / "Linked folder");
  // A folder behind a name ending in .html must be neither listed as a note nor entered.
  fs::create_symlink(dir / "elsewhere", root / "Work" / "Folder.html");
  const std::vector<std::string> inside{"Work/Plan.html", "Work/Same plan.html"};

  // Read all at once and folder by folder: the same notes.
  const auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(ids(answer({"list", "", "0"}))), inside);
  // The source is also asked directly, since the list can be built by either route and both have
  // to apply the same link rules.
  FolderNotesSource source(root);
  std::vector<std::string> by_folder;
  for (const auto& folder : source.folders())
    for (const auto& row : source.notes_in(folder)) by_folder.push_back(row.id);
  EXPECT_EQ(sorted(by_folder), inside);
  std::vector<std::string> at_once;
  for (const auto& row : source.all_notes()) at_once.push_back(row.id);
  EXPECT_EQ(sorted(at_once), inside);

  // Whatever is listed reads; what is left out answers not_found.
  for (const auto& id : inside) EXPECT_EQ(answer({"note", id}).at("data").at("html"), "<p>plan</p>") << id;
  for (const std::string id : {"Work/Escape.html", "Work/Relative escape.html", "Work/Dangling.html", "Linked folder/Far.html", "Work/Folder.html"})
    EXPECT_EQ(answer({"note", id}).at("code"), "not_found") << id;
}

TEST_F(NotesFolder, ReadsANoteUpToTheSizeCapAndRefusesALargerOneWithoutReadingIt) {
  // 1 << 20 is 1,048,576 bytes, the 1 MB of the message below. A note of exactly this size is
  // still read.
  constexpr std::uintmax_t cap = 1 << 20;
  note("Work/Exactly.html", std::string(cap, 'a'), 100);
  note("Work/Big.html", "", 200);
  fs::resize_file(root / "Work" / "Big.html", 200u << 20);  // sparse: 200 MB that take no disk
  EXPECT_EQ(answer({"note", "Work/Exactly.html"}, false, cap).at("data").at("html").get<std::string>().size(), cap);
  // Taken after the first answer so that the megabyte it read is not counted. The 64 KiB allowed
  // below leaves room for small reads such as those of the counter file itself.
  const auto before = bytes_read();
  EXPECT_EQ(answer({"note", "Work/Big.html"}, false, cap),
            (Json{{"ok", false}, {"code", "failed"}, {"message", "Notes: \u201cBig\u201d is larger than 1 MB, so it was not read."}}));
  // Refused by its size: nothing of the 200 MB was read.
  EXPECT_LT(bytes_read() - before, 64u * 1024);
  // One byte past the cap is enough to refuse, and the list still offers the note.
  note("Work/Just over.html", std::string(cap + 1, 'a'), 300);
  EXPECT_EQ(answer({"note", "Work/Just over.html"}, false, cap).at("code"), "failed");
  // Compared as a set because resizing Big.html gave it a new modification time, so its place in
  // the order is not the one set above.
  const auto listed = titles(answer({"list", "", "0"}, false, cap));
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), (std::set<std::string>{"Just over", "Big", "Exactly"}));
}

TEST_F(NotesFolder, ReadsDeeplyNestedNotesAndFolders) {
  // A note nested far past any stack a recursive reader would have, passed on byte for byte.
  std::string html;
  // With 5 bytes for an opening tag and 6 for a closing one, the note comes to 1,100,004 bytes,
  // and it is read here under the default cap.
  for (int i = 0; i < 100000; ++i) html += "<div>";
  html += "deep";
  for (int i = 0; i < 100000; ++i) html += "</div>";
  std::string folder = "Top";
  // Every level below Top has the same name, so the folder expected in the list is just "d".
  for (int i = 0; i < 200; ++i) folder += "/d";
  note(folder + "/Deep.html", html, 100);
  const Json list = answer({"list", "", "0"});
  ASSERT_EQ(list.at("data").size(), 1u);
  EXPECT_EQ(list.at("data").at(0).at("folder"), "d");
  EXPECT_EQ(answer({"note", folder + "/Deep.html"}).at("data").at("html"), html);
}

TEST_F(NotesFolder, ADeniedNotesAnswersThePermissionError) {
  note("Work/Plan.html", "", 1);
  // Refusal comes before any lookup result: the note exists, yet listing and reading give the same
  // answer, with an empty message.
  const Json refused = {{"ok", false}, {"code", "permission"}, {"message", ""}};
  EXPECT_EQ(answer({"list", "", "0"}, true), refused);
  EXPECT_EQ(answer({"note", "Work/Plan.html"}, true), refused);
  std::ofstream(dir / "access.json") << R"({"notes": "denied", "reminders": "granted"})";
  EXPECT_TRUE(notes_denied(dir));
  // Opening the stream again replaces the whole file, so the notes key is gone. A missing key does
  // not count as denied, and the reminders entry has no say over notes.
  std::ofstream(dir / "access.json") << R"({"reminders": "denied"})";
  EXPECT_FALSE(notes_denied(dir));
}

TEST_F(NotesFolder, AMissingFolderHoldsNoNotes) {
  // A folder that is not there is a success with an empty array, not an error.
  fs::remove_all(root);
  EXPECT_EQ(answer({"list", "", "0"}), (Json{{"ok", true}, {"data", Json::array()}}));
}

// Gone has the latest time, so it would come first if it were not hidden. Undated has no time at
// all and is expected after every dated note.
MemoryNotesSource memory() {
  MemoryNotesSource source;
  source.folder_names = {"Work", "Recently Deleted", "Home"};
  source.notes = {
      {{"n1", "Plan", "Work", 300}, "<p>plan</p>"},
      {{"n2", "Gone", "Recently Deleted", 900}, ""},
      {{"n3", "Groceries", "Home", 200}, ""},
      {{"n4", "Undated", "Home", std::nullopt}, ""},
  };
  return source;
}

// Takes the bare array that notes_list returns, not the whole answer with its ok and data keys as
// ids and titles do.
std::vector<std::pair<std::string, std::string>> rows_of(const Json& data) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& n : data) rows.emplace_back(n.at("id"), n.at("folder"));
  return rows;
}

TEST(NotesPasses, RecentlyDeletedStaysHiddenOnBothPasses) {
  const std::vector<std::pair<std::string, std::string>> want{{"n1", "Work"}, {"n3", "Home"}, {"n4", "Home"}};
  auto at_once = memory();
  EXPECT_EQ(rows_of(notes_list(at_once, "", 60)), want);
  auto by_folder = memory();
  // Failing the read of all notes at once forces the second pass, folder by folder. It has to
  // produce the same rows in the same order as the first.
  by_folder.fail_all = NotesError{-2700, "A locked note can’t be read."};
  EXPECT_EQ(rows_of(notes_list(by_folder, "", 60)), want);
}

TEST(NotesPasses, AFolderThatFailsIsSkippedAndARefusalEndsTheRun) {
  auto source = memory();
  // With the at-once read failing, the notes of Work can only come from Work itself. Its failure
  // costs n1 and leaves both notes of Home in place.
  source.fail_all = NotesError{-2700, "locked"};
  source.fail_folder["Work"] = NotesError{-1728, "gone"};
  EXPECT_EQ(rows_of(notes_list(source, "", 60)), (std::vector<std::pair<std::string, std::string>>{{"n3", "Home"}, {"n4", "Home"}}));
  // At once, a folder that fails leaves its notes without a folder name.
  auto named = memory();
  // Here the at-once read succeeds, so n1 is already known and the failing folder costs only its
  // name. It is still at the front because 300 is the newest visible time.
  named.fail_folder["Work"] = NotesError{-1728, "gone"};
  EXPECT_EQ(rows_of(notes_list(named, "", 60)).front(), (std::pair<std::string, std::string>{"n1", ""}));

  auto refused = memory();
  // Unlike the -1728 above, this error is not skipped: the whole answer becomes a permission
  // error, even though Work could still have been listed.
  refused.fail_folder["Home"] = NotesError{-1743, "Not allowed"};
  EXPECT_EQ(Json::parse(notes_entry(refused, {"list", "", "0"})), (Json{{"ok", false}, {"code", "permission"}, {"message", ""}}));
  auto consent = memory();
  // The folders of this source would answer, so a permission error here shows that a refusal on
  // the first pass is not followed by the second. The list word alone is enough, without query or
  // limit.
  consent.fail_all = NotesError{-1, "Not authorised to send Apple events"};
  EXPECT_EQ(Json::parse(notes_entry(consent, {"list"})).at("code"), "permission");
}

TEST(NotesPasses, AnOtherFailureIsToldAndALostNoteIsNotFound) {
  auto broken = memory();
  // Both passes fail, and not by a refusal, so the source's own text reaches the user behind the
  // "Notes: " prefix.
  broken.fail_everything = NotesError{-600, "Notes isn’t running."};
  EXPECT_EQ(Json::parse(notes_entry(broken, {"list", "", "0"})), (Json{{"ok", false}, {"code", "failed"}, {"message", "Notes: Notes isn’t running."}}));
  auto source = memory();
  EXPECT_EQ(Json::parse(notes_entry(source, {"note", "n9"})).at("code"), "not_found");
  EXPECT_EQ(Json::parse(notes_entry(source, {"note", "n1"})).at("data").at("html"), "<p>plan</p>");
}

// Read by folder, A comes before B, so the entry from B replaces the one from A. Reading order
// decides and not the time: the entry kept is the older one, 50 against 100.
TEST(NotesPasses, ANoteMetTwiceKeepsItsLastEntry) {
  MemoryNotesSource source;
  source.folder_names = {"A", "B"};
  source.fail_all = NotesError{-2700, "locked"};
  source.notes = {{{"same", "First", "A", 100}, ""}, {{"same", "Second", "B", 50}, ""}};
  const Json data = notes_list(source, "", 60);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].at("title"), "Second");
  EXPECT_EQ(data[0].at("folder"), "B");
}

}  // namespace
}  // namespace vantle::apple
