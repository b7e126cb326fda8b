/*
 * Unpacks a gzip-compressed tar into an existing folder and refuses it at the first entry that
 * breaks a rule. Each header is checked for count, path, kind and size before anything of that
 * entry is written, then its path and permissions are rewritten and its data copied from reader to
 * writer. Once all is written, the required programs are checked on disk. Success is an empty
 * optional; otherwise the result is a sentence giving the reason.
 */
#include "framework/update/archive.h"

#include <sys/stat.h>

#include <memory>
#include <set>

#include <archive.h>
#include <archive_entry.h>

namespace vantle::framework::update {

namespace fs = std::filesystem;

namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

// Takes the bare reason, without a capital or a full stop: "it holds a link" becomes "The update
// archive was refused: it holds a link."
std::string refused(std::string_view why) { return "The update archive was refused: " + std::string(why) + "."; }

std::string archive_text(struct archive* a) {
  // libarchive returns null when it has recorded no message, and a std::string must not be built
  // from null.
  const char* text = archive_error_string(a);
  return text ? text : "unreadable archive";
}

}  // namespace

// Rebuilds the path from its parts, dropping empty ones and ".". So "./bin//app/" becomes
// "bin/app" and "./" becomes ".", while "/bin" and "" are refused. Any ".." is refused too, even
// in "a/../b", which would stay inside the folder.
std::optional<std::string> clean_entry_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return std::string(".");
  return out;
}

// Entries written before a refusal stay in the folder, so a caller has to treat its contents as
// unusable whenever a reason is returned.
std::optional<std::string> unpack_update(const fs::path& archive, const fs::path& given_destination,
                                         const std::vector<std::string>& required_programs, UnpackLimits limits) {
  // Links above the folder are the system's own; the writer's link check then only meets the
  // archive's paths.
  std::error_code canon_error;
  const fs::path destination = fs::canonical(given_destination, canon_error);
  if (canon_error) return refused("the folder to unpack into is missing");
  Reader reader(archive_read_new(), &archive_read_free);
  // Only gzip and tar are switched on, so a file in another archive format is refused as
  // unreadable.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
    return refused(archive_text(reader.get()));

  // The disk writer refuses on its own what slipped past the checks below: links followed out of the
  // folder, ".." and absolute paths; and it never sets owners or set-id bits.
  Writer writer(archive_write_disk_new(), &archive_write_free);
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_NO_OVERWRITE);

  // Names of regular files directly in the top folder. A required program counts only if it is
  // among them, so neither a folder of that name nor a file left there earlier will do.
  std::set<std::string> top_files;
  std::uint64_t total = 0;
  std::size_t count = 0;
  struct archive_entry* entry = nullptr;
  while (true) {
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return refused(archive_text(reader.get()));
    // Every header counts, folders and the top folder included. With a limit of 3, the fourth
    // entry is refused.
    if (++count > limits.entries) return refused("it holds too many files");
    const char* raw_path = archive_entry_pathname(entry);
    const auto path = clean_entry_path(raw_path ? raw_path : "");
    if (!path) return refused(std::string("it holds the path ") + (raw_path ? raw_path : "(none)"));
    // Tested before the type, because a hard link can be reported as a regular file and would pass
    // the next check.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) return refused("it holds a link");
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) return refused("it holds a device, pipe or socket");
    if (*path == ".") continue;  // the top folder itself
    if (type == AE_IFREG) {
      // Adds the size from the header before the data is read, so an archive over the limit stops
      // before this entry is written. A total equal to the limit still passes.
      total += static_cast<std::uint64_t>(archive_entry_size(entry));
      if (total > limits.total_bytes) return refused("it unpacks to more than the limit");
      if (path->find('/') == std::string::npos) top_files.insert(*path);
    }
    // The full path makes the result independent of the process's working directory.
    const std::string target = (destination / *path).string();
    archive_entry_set_pathname(entry, target.c_str());
    // Plain permissions only: read and write for the owner, execute kept where the archive has it.
    const mode_t mode = archive_entry_perm(entry);
    // An archived 0500 becomes 0755 and 0640 becomes 0644; folders get 0755 whatever the archive
    // says.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : ((mode & 0111) ? 0755 : 0644));
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return refused(archive_text(writer.get()));
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      while (true) {
        const int rb = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (rb == ARCHIVE_EOF) break;
        if (rb != ARCHIVE_OK) return refused(archive_text(reader.get()));
        // Blocks are written at their own offsets, so gaps in a sparse file stay in place.
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          return refused(archive_text(writer.get()));
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return refused(archive_text(writer.get()));
  }
  // Closing applies folder attributes that had to wait until their contents were written. It is
  // called explicitly because the Writer's deleter would discard an error.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return refused(archive_text(writer.get()));
  for (const auto& program : required_programs) {
    if (!top_files.count(program)) return refused("it has no " + program);
    std::error_code ec;
    const auto status = fs::status(destination / program, ec);
    // The execute bit comes from the permissions chosen above, so a program packed as 0644 is
    // refused here.
    if (ec || !fs::is_regular_file(status) || (status.permissions() & fs::perms::owner_exec) == fs::perms::none)
      return refused(program + " in it is not a program");
  }
  return std::nullopt;
}

}  // namespace vantle::framework::update
