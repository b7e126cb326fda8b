/*
 * Replaces the app folder with an unpacked archive. install_update checks that the folder can be
 * written, unpacks into a fresh folder beside it, swaps the two, and only then removes the old
 * copy. Everything temporary is made in the app folder's parent, so the swap is a rename among
 * neighbours, and it carries one of two name prefixes by which sweep_leftovers finds it later.
 * Failures travel as text, and an empty optional means success.
 */
#include "framework/update/install.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/update/archive.h"

namespace vantle::framework::update {

namespace fs = std::filesystem;

namespace {

std::string system_text(int error) { return std::strerror(error); }

// Calls the kernel directly and reports as rename does: 0, or -1 with errno set. Where the call
// number is unknown at build time, ENOSYS sends exchange_folders to its fallback.
int rename_exchange(const char* a, const char* b) {
#ifdef SYS_renameat2
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

// "/opt/vantle" gives ".vantle.update-". The path must not end in a slash, since filename() would
// then be empty.
std::string staging_prefix(const fs::path& app_folder) { return "." + app_folder.filename().string() + ".update-"; }
std::string download_prefix(const fs::path& app_folder) { return "." + app_folder.filename().string() + ".download-"; }

std::optional<std::string> check_installable(const fs::path& app_folder) {
  std::error_code ec;
  if (!fs::is_directory(app_folder, ec)) return std::string("Vantle could not work out where it is installed.");
  // Tried, not asked: permission bits say nothing for root, and a read-only mount says no to anyone.
  const auto can_write = [](const fs::path& folder, const std::string& prefix) {
    // mkstemp writes the real name over the X's in place, so `probe` afterwards names the file to
    // unlink.
    std::string probe = (folder / (prefix + "XXXXXX")).string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
  };
  // The parent must allow renames and new names; the app folder itself must allow its contents to
  // be deleted once it is the old copy. The parent's probe bears the staging prefix, so a sweep
  // also catches one left behind.
  if (!can_write(app_folder.parent_path(), staging_prefix(app_folder)) || !can_write(app_folder, ".vantle-probe-"))
    return "Vantle can\u2019t update itself: its folder " + app_folder.string() + " is not writable.";
  return std::nullopt;
}

std::optional<fs::path> make_download_file(const fs::path& app_folder, std::string* error) {
  std::string pattern = (app_folder.parent_path() / (download_prefix(app_folder) + "XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    if (error) *error = system_text(errno);
    return std::nullopt;
  }
  // Only the name is wanted. The empty file stays and keeps the name taken until the download is
  // written to it.
  close(fd);
  return fs::path(pattern);
}

// Must not run during an install or a download, because the names of live staging folders and
// archives match as well.
int sweep_leftovers(const fs::path& app_folder) {
  std::error_code ec;
  const fs::path parent = app_folder.parent_path();
  const std::string staging = staging_prefix(app_folder), download = download_prefix(app_folder);
  int removed = 0;
  // Collected first and removed afterwards, so the folder does not change while it is being
  // listed. If the parent cannot be listed, the loop has no entries and the answer is 0.
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(staging) || name.starts_with(download)) found.push_back(entry.path());
  }
  for (const auto& path : found) {
    std::error_code ignored;
    if (fs::remove_all(path, ignored) > 0) ++removed;
  }
  return removed;
}

std::optional<std::string> exchange_folders(const fs::path& a, const fs::path& b, bool try_exchange) {
  if (try_exchange) {
    if (rename_exchange(a.c_str(), b.c_str()) == 0) return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS) return system_text(errno);
  }
  // No exchange on this filesystem: b moves aside, a takes its place, and the old b takes a's name.
  // Between the first two moves b is briefly absent; a failed second move puts it back.
  const fs::path aside = b.parent_path() / (staging_prefix(b) + "aside");
  if (rename(b.c_str(), aside.c_str()) != 0) return system_text(errno);
  if (rename(a.c_str(), b.c_str()) != 0) {
    // Saved first, because the rename that puts b back may overwrite errno.
    const int error = errno;
    rename(aside.c_str(), b.c_str());
    return system_text(error);
  }
  // A failure here is still a success for the caller: b already holds the new copy, and only the
  // old one lacks its place.
  if (rename(aside.c_str(), a.c_str()) != 0) {
    // The new copy is in place; the old one goes now (or with the next start's sweep).
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  return std::nullopt;
}

std::optional<std::string> install_update(const fs::path& archive, const fs::path& app_folder,
                                          const std::vector<std::string>& required, InstallSteps steps) {
  // Declared before the first return, so the archive goes on each way out, refusals included. It
  // holds a reference, so `archive` must outlive the call.
  struct RemoveArchive {
    const fs::path& path;
    ~RemoveArchive() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove_archive{archive};

  if (auto refusal = check_installable(app_folder)) return refusal;
  std::string pattern = (app_folder.parent_path() / (staging_prefix(app_folder) + "XXXXXX")).string();
  // mkdtemp creates the folder for its owner alone, which is why permissions are copied before the
  // swap.
  if (!mkdtemp(pattern.data())) return "The update could not be unpacked: " + system_text(errno);
  const fs::path staging(pattern);
  const auto drop_staging = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  // The default is chosen here because it needs `required`, which InstallSteps does not carry.
  const auto unpack = steps.unpack ? steps.unpack : [&](const fs::path& from, const fs::path& into) {
    return unpack_update(from, into, required);
  };
  if (auto refusal = unpack(archive, staging)) {
    drop_staging();
    return refusal;
  }
  // The new copy gets the app folder's own permissions.
  std::error_code ec;
  fs::permissions(staging, fs::status(app_folder, ec).permissions(), ec);
  // On failure the new copy is still under the staging name, so dropping that folder leaves the
  // app folder alone.
  if (auto failure = steps.exchange(staging, app_folder)) {
    drop_staging();
    return "The update could not be put in place: " + *failure;
  }
  // The staging name now holds the old copy.
  steps.remove_old(staging);
  return std::nullopt;
}

}  // namespace vantle::framework::update
