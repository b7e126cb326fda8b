// Unpacks arbitrary update archives with the updater's own unpacker into a fresh folder, next to a
// folder it must never touch. An input's first byte chooses its form: even, the rest is the archive's
// bytes as they come (tar, tar.gz or anything else); odd, the rest lists the entries of an archive
// made here, one a line: a kind ('f' file, 'x' program, 'd' folder, 'l' symbolic link, 'h' hard link,
// 'p' pipe, 'c' device), the entry's path, and for links a tab and the target (bit 1 of the first
// byte packs it with gzip). Fails on a crash, and when:
//   - anything is made, changed or removed outside the folder unpacked into;
//   - the folder holds anything but plain files and folders, or a set-id or sticky bit;
//   - an archive with a link, a pipe or a device, or a path that climbs out, is taken;
//   - a taken archive lacks the program it must hold, or unpacks a path that is no entry's cleaned path;
//   - an entry path is cleaned into one that is absolute, climbs with "..", has an empty or "." part,
//     or changes when cleaned again.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "framework/update/archive.h"

using namespace vantle::framework::update;
namespace fs = std::filesystem;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::vector<std::string> kRequired{"vantle-desktop"};

struct Entry {
  char kind;
  std::string path;
  std::string target;
};

void check_cleaned(std::string_view path) {
  const auto cleaned = clean_entry_path(path);
  if (!cleaned) return;
  check(clean_entry_path(*cleaned) == cleaned);
  if (*cleaned == ".") return;
  check(!cleaned->empty() && cleaned->front() != '/');
  std::size_t start = 0;
  while (start <= cleaned->size()) {
    auto end = cleaned->find('/', start);
    if (end == std::string::npos) end = cleaned->size();
    const std::string_view part = std::string_view(*cleaned).substr(start, end - start);
    check(!part.empty() && part != "." && part != "..");
    start = end + 1;
  }
}

// The archive of the entries; `written` keeps those the archive took.
std::string make_archive(const std::vector<Entry>& entries, bool gzip, std::vector<Entry>& written) {
  std::string out;
  struct archive* a = archive_write_new();
  if (gzip) archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* into, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(into)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    const std::string content = "data:" + e.path;
    switch (e.kind) {
      case 'd': archive_entry_set_filetype(entry, AE_IFDIR); archive_entry_set_perm(entry, 0755); break;
      case 'l': archive_entry_set_filetype(entry, AE_IFLNK); archive_entry_set_symlink(entry, e.target.c_str()); break;
      case 'h': archive_entry_set_filetype(entry, AE_IFREG); archive_entry_set_hardlink(entry, e.target.c_str()); break;
      case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
      case 'c': archive_entry_set_filetype(entry, AE_IFCHR); archive_entry_set_rdev(entry, makedev(1, 3)); break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, e.kind == 'x' ? 04755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    }
    // A warning (a name that is not UTF-8, say) still writes the entry.
    if (archive_write_header(a, entry) >= ARCHIVE_WARN) {
      written.push_back(e);
      if (e.kind == 'f' || e.kind == 'x') archive_write_data(a, content.data(), content.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// Every path under `root` (relative), not following links; aborts on anything but files and folders
// with plain permissions.
std::set<std::string> plain_tree(const fs::path& root) {
  std::set<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat info {};
    check(::lstat(it->path().c_str(), &info) == 0);
    check(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
    check((info.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0);
    found.insert(it->path().lexically_relative(root).string());
  }
  check(!ec);
  return found;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path work_folder() {
  static const fs::path base = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path p = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vantle-archive-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(p);
    return p;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<Entry> entries;
  std::string bytes;
  if (data[0] % 2 == 0) {
    bytes.assign(rest);
  } else {
    std::size_t start = 0;
    while (start < rest.size() && entries.size() < 64) {
      auto end = rest.find('\n', start);
      if (end == std::string_view::npos) end = rest.size();
      const std::string_view line = rest.substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      // Any other kind is a plain file.
      const char kind = std::string_view("fxdlhpc").find(line[0]) == std::string_view::npos ? 'f' : line[0];
      Entry e{kind, std::string(line.substr(1)), ""};
      if (const auto tab = e.path.find('\t'); tab != std::string::npos) {
        e.target = e.path.substr(tab + 1);
        e.path.resize(tab);
      }
      if (e.path.find('\0') != std::string::npos || e.target.find('\0') != std::string::npos) continue;
      if ((e.kind == 'h' || e.kind == 'l') && e.target.empty()) e.kind = 'f';  // a link to nothing is no link
      check_cleaned(e.path);
      entries.push_back(std::move(e));
    }
    std::vector<Entry> written;
    bytes = make_archive(entries, (data[0] & 2) != 0, written);
    entries = std::move(written);
  }

  const fs::path work = work_folder();
  fs::remove_all(work);
  fs::create_directories(work / "dest");
  fs::create_directories(work / "outside");
  std::ofstream(work / "outside" / "kept") << "kept";
  std::ofstream(work / "update.tar", std::ios::binary) << bytes;

  const auto refusal = unpack_update(work / "update.tar", work / "dest", kRequired, UnpackLimits{1 << 20, 256});

  // Nothing outside the folder moved.
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(work)) beside.insert(e.path().filename().string());
  check(beside == std::set<std::string>{"dest", "outside", "update.tar"});
  check(plain_tree(work / "outside") == std::set<std::string>{"kept"});
  check(read(work / "outside" / "kept") == "kept");
  const auto unpacked = plain_tree(work / "dest");

  if (!refusal) {
    check(unpacked.count("vantle-desktop") == 1);
    check(fs::is_regular_file(work / "dest" / "vantle-desktop"));
    if (data[0] % 2 == 1) {
      std::set<std::string> named;
      for (const auto& e : entries) {
        check(e.kind == 'f' || e.kind == 'x' || e.kind == 'd');
        const auto cleaned = clean_entry_path(e.path);
        check(cleaned.has_value());
        for (fs::path p = *cleaned; !p.empty() && p != "."; p = p.parent_path()) named.insert(p.string());
      }
      for (const auto& path : unpacked) check(named.count(path) == 1);
    }
  } else {
    check(!refusal->empty());
  }
  fs::remove_all(work);
  return 0;
}
