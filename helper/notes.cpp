/*
 * Answers the notes commands: notes_entry picks the command from the words, runs it on a
 * NotesSource and turns the result, or a thrown NotesError, into one line of JSON. Listing first
 * asks for every note at once and then names their folders, and reads folder by folder when the
 * first way fails. FolderNotesSource reads the disk afresh on each call, while MemoryNotesSource
 * serves prepared notes and failures. The error number steers everything: a refusal passes through
 * every fallback, and other failures may cost just one folder.
 */
#include "notes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace vantle::apple {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr int kNotAllowed = -1743;
constexpr int kNeedsConsent = -1744;
constexpr int kNoSuchObject = -1728;
constexpr int kInvalidIndex = -1719;
constexpr std::string_view kRecentlyDeleted = "Recently Deleted";
constexpr std::string_view kGone = "That note is no longer in Notes.";
// Used when the list command has no limit word or one that is not a positive whole number.
constexpr std::size_t kDefaultLimit = 60;

// Works byte by byte, so letters that take several bytes in UTF-8 are not folded in the C locale.
// The unsigned char parameter matters because tolower is undefined for negative values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The message is searched as well, in both spellings, so a refusal that comes with another number
// still counts.
bool denied(const NotesError& error) {
  if (error.number == kNotAllowed || error.number == kNeedsConsent) return true;
  const std::string text = lower(error.message);
  return text.find("not authorized") != std::string::npos || text.find("not authorised") != std::string::npos;
}

// Text as valid UTF-8, each invalid byte replaced.
std::string valid_utf8(const std::string& bytes) {
  // Dumping with the replace handler swaps invalid bytes for U+FFFD, and parsing the result undoes
  // the JSON escaping; valid text comes back unchanged.
  return Json::parse(Json(bytes).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

std::optional<std::int64_t> modified_ms(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

NotesError cannot_read(const fs::path& path, const std::error_code& ec) {
  return NotesError{-1, "Could not read " + path.filename().string() + ": " + ec.message()};
}

// The folder with every link in its path followed; empty when it cannot be told (a missing folder).
fs::path real_root(const fs::path& root) {
  std::error_code ec;
  fs::path real = fs::canonical(root, ec);
  return ec ? fs::path() : real;
}

// The file a note's path leads to: a ".html" name that, every link followed, is a regular ".html"
// file inside the folder. Nothing for anything else: a link out of the folder is no note. The one
// rule of the list and of reading a note.
std::optional<fs::path> note_file(const fs::path& real_root, const fs::path& path) {
  if (real_root.empty() || path.extension() != ".html") return std::nullopt;
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  // With the root /n, /n/a/b.html gives a/b.html and is accepted, while /x/b.html gives
  // ../x/b.html and is refused by its first part.
  const fs::path inside = file.lexically_relative(real_root);
  if (inside.empty() || inside.is_absolute() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  // The extension is tested again on the resolved file, so a link a.html that leads to data.txt is
  // no note.
  if (!fs::is_regular_file(file, ec) || file.extension() != ".html") return std::nullopt;
  return file;
}

// Whether an entry met while walking the folder is a note. The walk never follows a link to a folder,
// so an entry that is no link lies inside the folder where it stands: only a link needs resolving.
bool listed_note(const fs::path& real_root, const fs::directory_entry& entry) {
  if (entry.path().extension() != ".html") return false;
  std::error_code ec;
  // If the link test itself fails, the entry goes through the full resolution below.
  if (!entry.is_symlink(ec) && !ec) return entry.is_regular_file(ec);
  return note_file(real_root, entry.path()).has_value();
}

std::string size_text(std::uintmax_t bytes) {
  // Only whole multiples are shortened: 67108864 gives "64 MB", but 1500000 stays "1500000 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// At most `cap` bytes of the file, or nothing when it holds more: a file whose size is past the cap
// is not read at all, and one that grows while it is read is read no further than one byte past it.
// Throws `failure` when the file cannot be read.
std::optional<std::string> read_capped(const fs::path& file, std::uintmax_t cap, const NotesError& failure) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw failure;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > cap) return std::nullopt;
  std::string bytes;
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  std::vector<char> buffer(1 << 16);
  while (in) {
    // bytes never holds more than cap here, so this is at least 1 and cannot wrap. With a cap of
    // 10 and 10 bytes read, one more byte is asked for: getting it proves the file too large,
    // getting none ends the loop.
    const std::uintmax_t room = cap + 1 - bytes.size();
    in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(buffer.size(), room)));
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > cap) return std::nullopt;
  }
  if (in.bad()) throw failure;
  return bytes;
}

// Purely lexical: a link keeps the path where it stands rather than its target's, so note() can
// find it again under the root.
std::string relative_id(const fs::path& root, const fs::path& file) { return file.lexically_relative(root).generic_string(); }

NoteRow row_of(const fs::path& root, const fs::path& file, std::string folder) {
  return NoteRow{relative_id(root, file), valid_utf8(file.stem().string()), std::move(folder), modified_ms(file)};
}

// The script's {id, title, folder, modified_at} of a note.
Json row_json(const NoteRow& row) {
  return {{"id", row.id}, {"title", row.title}, {"folder", row.folder},
          {"modified_at", row.modified_at ? Json(*row.modified_at) : Json(nullptr)}};
}

}  // namespace

// ---- the folder ----------------------------------------------------------------------------------

FolderNotesSource::FolderNotesSource(fs::path root, bool denied, std::uintmax_t size_cap)
    : root_(std::move(root)), denied_(denied), size_cap_(size_cap) {}

void FolderNotesSource::check() const {
  // This number makes denied() true, so notes_entry answers "permission" instead of a general
  // failure.
  if (denied_) throw NotesError{kNotAllowed, "Not authorized to send Apple events to Notes."};
}

std::vector<NoteRow> FolderNotesSource::all_notes() {
  check();
  std::vector<NoteRow> rows;
  std::error_code ec;
  // A missing folder means no notes rather than an error, so it must be ruled out before the
  // iterator is opened.
  if (!fs::exists(root_, ec)) return rows;
  const fs::path real = real_root(root_);
  // Unreadable folders are not skipped here: one of them makes the whole call throw, and
  // notes_list then reads folder by folder.
  fs::recursive_directory_iterator it(root_, fs::directory_options::none, ec);
  if (ec) throw cannot_read(root_, ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) throw cannot_read(it->path(), ec);
    if (listed_note(real, *it)) rows.push_back(row_of(root_, it->path(), ""));
  }
  // A failed increment moves the iterator to the end, so the loop stops as if finished; this check
  // keeps a partial list from passing as complete.
  if (ec) throw cannot_read(root_, ec);
  return rows;
}

std::vector<NotesSource::Folder> FolderNotesSource::folders() {
  check();
  std::vector<Folder> out;
  std::error_code ec;
  if (!fs::exists(root_, ec)) return out;
  // Folders that cannot be opened are still folders: reading them fails later, and is skipped.
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  // Unlike all_notes, an error here ends the walk quietly and the folders found so far are
  // returned.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Kept apart from ec so that a failed type check on one entry does not end the walk.
    std::error_code kind;
    if (it->is_directory(kind) && !it->is_symlink(kind)) out.push_back(Folder{relative_id(root_, it->path()), valid_utf8(it->path().filename().string())});
  }
  return out;
}

std::vector<NoteRow> FolderNotesSource::notes_in(const Folder& folder) {
  check();
  std::vector<NoteRow> rows;
  const fs::path dir = root_ / folder.key;
  std::error_code ec;
  const fs::path real = real_root(root_);
  fs::directory_iterator it(dir, ec);
  if (ec) throw cannot_read(dir, ec);
  // Not recursive: notes in a subfolder belong to that subfolder, which folders() reports
  // separately.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw cannot_read(dir, ec);
    if (listed_note(real, *it)) rows.push_back(row_of(root_, it->path(), folder.name));
  }
  if (ec) throw cannot_read(dir, ec);
  return rows;
}

std::vector<std::string> FolderNotesSource::note_ids(const Folder& folder) {
  std::vector<std::string> ids;
  for (auto& row : notes_in(folder)) ids.push_back(std::move(row.id));
  return ids;
}

NoteBody FolderNotesSource::note(const std::string& id) {
  check();
  const NotesError gone{kNoSuchObject, "Can’t get note id \"" + id + "\"."};
  // An absolute path would replace root_ when joined with it, and a NUL byte would cut the path
  // short in system calls.
  if (id.empty() || id.find('\0') != std::string::npos || id.front() == '/') throw gone;
  const fs::path relative(id);
  for (const auto& part : relative)
    if (part == "..") throw gone;
  // The loop above refuses ".." in the id's text; this step then judges where links lead.
  const auto file = note_file(real_root(root_), root_ / relative);
  if (!file) throw gone;
  // Title and folder come from the path asked for, not from a link's target, as they do in the
  // lists.
  const std::string title = valid_utf8((root_ / relative).stem().string());
  auto bytes = read_capped(*file, size_cap_, gone);
  if (!bytes)
    throw NotesError{-1, "\u201c" + title + "\u201d is larger than " + size_text(size_cap_) + ", so it was not read."};
  const fs::path parent = (root_ / relative).parent_path();
  // The parent of a note at the top is "." relative to the root, which gives an empty folder;
  // Work/Plans/a.html gives "Plans".
  std::string folder = parent.lexically_relative(root_) == "." ? "" : valid_utf8(parent.filename().string());
  NoteRow row{id, title, std::move(folder), modified_ms(*file)};
  return NoteBody{std::move(row), valid_utf8(*bytes)};
}

// ---- memory --------------------------------------------------------------------------------------

std::vector<NoteRow> MemoryNotesSource::all_notes() {
  if (fail_everything) throw *fail_everything;
  if (fail_all) throw *fail_all;
  std::vector<NoteRow> rows;
  // The folder is left out, as in FolderNotesSource, so notes_list has to fill it in through
  // note_ids.
  for (const auto& n : notes) rows.push_back(NoteRow{n.row.id, n.row.title, "", n.row.modified_at});
  return rows;
}

std::vector<NotesSource::Folder> MemoryNotesSource::folders() {
  if (fail_everything) throw *fail_everything;
  std::vector<Folder> out;
  for (const auto& name : folder_names) out.push_back(Folder{name, name});
  return out;
}

std::vector<NoteRow> MemoryNotesSource::notes_in(const Folder& folder) {
  if (fail_everything) throw *fail_everything;
  // A failure ordered for one folder also reaches note_ids, which calls this method.
  if (auto it = fail_folder.find(folder.key); it != fail_folder.end()) throw it->second;
  std::vector<NoteRow> rows;
  for (const auto& n : notes)
    if (n.row.folder == folder.key) rows.push_back(n.row);
  return rows;
}

std::vector<std::string> MemoryNotesSource::note_ids(const Folder& folder) {
  std::vector<std::string> ids;
  for (auto& row : notes_in(folder)) ids.push_back(row.id);
  return ids;
}

NoteBody MemoryNotesSource::note(const std::string& id) {
  if (fail_everything) throw *fail_everything;
  for (const auto& n : notes)
    if (n.row.id == id) return NoteBody{n.row, n.html};
  throw NotesError{kNoSuchObject, "Can’t get note."};
}

// ---- the commands --------------------------------------------------------------------------------

Json notes_list(NotesSource& source, const std::string& query, std::size_t limit) {
  std::vector<NoteRow> rows;
  bool at_once = true;
  try {
    rows = source.all_notes();
  } catch (const NotesError& error) {
    // A refusal would meet the folder-by-folder way too, so it goes straight to the caller.
    if (denied(error)) throw;
    at_once = false;  // a locked note can do it: read folder by folder instead
  }
  const auto folders = source.folders();
  std::unordered_map<std::string, std::size_t> where;
  // where maps an id to its index here, so entries are emptied rather than erased; erasing one
  // would shift the indexes after it.
  std::vector<std::optional<NoteRow>> kept;
  const auto keep = [&](NoteRow row) {
    // A note met twice keeps its last entry.
    if (auto it = where.find(row.id); it != where.end()) {
      kept[it->second] = std::move(row);
    } else {
      where.emplace(row.id, kept.size());
      kept.emplace_back(std::move(row));
    }
  };
  if (at_once) {
    for (auto& row : rows) keep(std::move(row));
    for (const auto& folder : folders) {
      try {
        for (const auto& id : source.note_ids(folder)) {
          auto it = where.find(id);
          // Skips ids that the first reading did not return and notes already dropped as deleted.
          if (it == where.end() || !kept[it->second]) continue;
          if (folder.name == kRecentlyDeleted) kept[it->second].reset();
          else kept[it->second]->folder = folder.name;
        }
      } catch (const NotesError& error) {
        // Any other failure costs only the folder's name: its notes are already in kept and stay
        // listed with an empty folder.
        if (denied(error)) throw;
      }
    }
  } else {
    for (const auto& folder : folders) {
      // Its notes are left out before they are read, where the other way has to drop them
      // afterwards.
      if (folder.name == kRecentlyDeleted) continue;
      try {
        for (auto& row : source.notes_in(folder)) {
          row.folder = folder.name;
          keep(std::move(row));
        }
      } catch (const NotesError& error) {
        // Here a folder that fails loses its notes from the answer, but the remaining folders are
        // still read.
        if (denied(error)) throw;
      }
    }
  }
  std::string needle = query;
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!needle.empty() && blank(needle.back())) needle.pop_back();
  needle.erase(needle.begin(), std::find_if(needle.begin(), needle.end(), [&](unsigned char c) { return !blank(c); }));
  needle = lower(needle);
  std::vector<NoteRow> out;
  for (auto& row : kept) {
    if (!row) continue;
    // A query that is empty after trimming matches every title.
    if (!needle.empty() && lower(row->title).find(needle) == std::string::npos) continue;
    out.push_back(std::move(*row));
  }
  // Notes without a modification time count as 0 and so sort after newer ones; equal times keep
  // the order in which they were met.
  std::stable_sort(out.begin(), out.end(), [](const NoteRow& a, const NoteRow& b) { return a.modified_at.value_or(0) > b.modified_at.value_or(0); });
  // Cutting after the sort is what makes the limit keep the newest notes.
  if (out.size() > limit) out.resize(limit);
  Json data = Json::array();
  for (const auto& row : out) data.push_back(row_json(row));
  return data;
}

Json notes_note(NotesSource& source, const std::string& id) {
  NoteBody body = source.note(id);
  Json data = row_json(body.row);
  data["html"] = body.html;
  return data;
}

std::string notes_entry(NotesSource& source, const std::vector<std::string>& words) {
  // Any first word other than "note", or none at all, runs the list.
  const bool one = !words.empty() && words[0] == "note";
  Json answer;
  try {
    if (one) {
      answer = {{"ok", true}, {"data", notes_note(source, words.size() > 1 ? words[1] : std::string())}};
    } else {
      std::size_t limit = kDefaultLimit;
      if (words.size() > 2) {
        const std::string& text = words[2];
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        // The digit test is needed because strtoull accepts leading spaces and signs and would
        // turn "-1" into a huge number. Overflow shows only in errno, hence the reset above. "25"
        // is taken; "0" and "12x" leave the limit at 60.
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && *end == '\0' && errno == 0 && value > 0)
          limit = static_cast<std::size_t>(value);
      }
      answer = {{"ok", true}, {"data", notes_list(source, words.size() > 1 ? words[1] : std::string(), limit)}};
    }
  } catch (const NotesError& error) {
    if (denied(error)) {
      answer = {{"ok", false}, {"code", "permission"}, {"message", ""}};
    } else if (one && (error.number == kNoSuchObject || error.number == kInvalidIndex)) {
      answer = {{"ok", false}, {"code", "not_found"}, {"message", std::string(kGone)}};
    } else {
      answer = {{"ok", false}, {"code", "failed"}, {"message", "Notes: " + error.message}};
    }
  }
  // Without indentation the dump holds no line breaks, and the replace handler keeps invalid
  // UTF-8, for instance in an id taken from a file name, from throwing.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

fs::path notes_folder(const fs::path& store_folder) {
  // A variable set to an empty string counts as unset.
  if (const char* folder = std::getenv("VANTLE_NOTES_FOLDER"); folder != nullptr && *folder != '\0') return folder;
  return store_folder / "notes";
}

bool notes_denied(const fs::path& store_folder) {
  std::ifstream in(store_folder / "access.json", std::ios::binary);
  if (!in) return false;
  // With exceptions off, malformed text yields a discarded value that is no object, so an
  // unreadable decision counts as not denied, like a missing file.
  const Json file = Json::parse(in, nullptr, false);
  return file.is_object() && file.contains("notes") && file["notes"] == "denied";
}

}  // namespace vantle::apple
