#pragma once
// The Notes reader of this platform: the helper's "notes" entry reads a notes folder the way the Notes
// script reads Notes. `vantle-apple notes list <query> <limit>` answers the newest notes whose title
// holds the query; `vantle-apple notes note <id>` answers one note with its HTML. Each answer is one
// line: {"ok": true, "data": …} or {"ok": false, "code": …, "message": …}.
//
// The folder ($VANTLE_NOTES_FOLDER, by default "notes" in the helper's store): every folder in it, at
// any depth, is a Notes folder of its own name ("Recently Deleted" among them); every ".html" file is
// a note whose id is its path inside the folder, title its name without ".html", body its bytes, and
// modification time its file's. A link is followed only while it stays inside the folder: one that
// leads out of it is no note, neither listed nor read. A note's file is read only up to the size the
// host takes in one answer; a larger note is refused without being read whole.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantle::apple {

// A failure of Notes, with the error number the script would see (-1743: not allowed; -1728: no such note).
// The most of a note's file that is read: the host takes no Notes answer longer than this.
inline constexpr std::uintmax_t kNoteSizeCap = 64u << 20;

struct NotesError {
  int number = 0;
  std::string message;
};

struct NoteRow {
  std::string id;
  std::string title;
  std::string folder;  // empty when the note was read without its folder
  std::optional<std::int64_t> modified_at;
};

struct NoteBody {
  NoteRow row;
  std::string html;
};

// A place notes are read from. Each call may throw NotesError.
class NotesSource {
 public:
  virtual ~NotesSource() = default;
  struct Folder {
    std::string key;   // how the source finds it again
    std::string name;  // what Notes calls it
  };
  // Every note at once, without folders.
  virtual std::vector<NoteRow> all_notes() = 0;
  virtual std::vector<Folder> folders() = 0;
  // The ids of a folder's notes (for naming the notes read at once).
  virtual std::vector<std::string> note_ids(const Folder& folder) = 0;
  // A folder's notes with their names and dates (when reading all at once failed).
  virtual std::vector<NoteRow> notes_in(const Folder& folder) = 0;
  virtual NoteBody note(const std::string& id) = 0;
};

// Notes as files in a folder.
class FolderNotesSource final : public NotesSource {
 public:
  explicit FolderNotesSource(std::filesystem::path root, bool denied = false, std::uintmax_t size_cap = kNoteSizeCap);
  std::vector<NoteRow> all_notes() override;
  std::vector<Folder> folders() override;
  std::vector<std::string> note_ids(const Folder& folder) override;
  std::vector<NoteRow> notes_in(const Folder& folder) override;
  NoteBody note(const std::string& id) override;

 private:
  void check() const;
  std::filesystem::path root_;
  bool denied_;
  std::uintmax_t size_cap_;
};

// Notes held in memory, with failures to order (tests of the fallback and the hidden folder).
class MemoryNotesSource final : public NotesSource {
 public:
  struct Stored {
    NoteRow row;  // row.folder names the folder it is in ("" for none)
    std::string html;
  };
  std::vector<Stored> notes;
  std::vector<std::string> folder_names;
  std::optional<NotesError> fail_all;                       // reading all at once fails
  std::map<std::string, NotesError> fail_folder;            // reading this folder fails
  std::optional<NotesError> fail_everything;                // every call fails (a refusal)

  std::vector<NoteRow> all_notes() override;
  std::vector<Folder> folders() override;
  std::vector<std::string> note_ids(const Folder& folder) override;
  std::vector<NoteRow> notes_in(const Folder& folder) override;
  NoteBody note(const std::string& id) override;
};

// The two commands, as the script answers them.
nlohmann::json notes_list(NotesSource& source, const std::string& query, std::size_t limit);
nlohmann::json notes_note(NotesSource& source, const std::string& id);

// Runs the entry on the words after "notes"; answers the one JSON answer line (without its line break).
std::string notes_entry(NotesSource& source, const std::vector<std::string>& words);

// The folder read by the program, and whether access.json in the helper's store says "notes": "denied".
std::filesystem::path notes_folder(const std::filesystem::path& store_folder);
bool notes_denied(const std::filesystem::path& store_folder);

}  // namespace vantle::apple
