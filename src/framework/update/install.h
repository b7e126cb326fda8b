#pragma once
// Installing an update over the app folder: the archive is unpacked into a staging folder beside the
// app folder, which is swapped with the app folder in one step (renameat2 RENAME_EXCHANGE); the old
// copy is then removed. A refusal before the swap leaves the app folder as it was and removes the
// staging folder. Leftovers of an interrupted install (staging, old copy, download) are swept at the
// next start.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantle::framework::update {

// Names beside the app folder "<parent>/<name>": ".<name>.update-…" (staging, then the old copy after
// the swap) and ".<name>.download-…" (the archive being fetched).
std::string staging_prefix(const std::filesystem::path& app_folder);
std::string download_prefix(const std::filesystem::path& app_folder);

// Nothing when an update can be installed over `app_folder` (it exists, it and its parent folder are
// writable), else the refusal's text. Checked before anything is downloaded.
std::optional<std::string> check_installable(const std::filesystem::path& app_folder);

// A new, empty file path beside the app folder for the download; the file is created (mode 0600).
std::optional<std::filesystem::path> make_download_file(const std::filesystem::path& app_folder, std::string* error);

// Removes what an interrupted install left beside the app folder. Answers how many it removed.
int sweep_leftovers(const std::filesystem::path& app_folder);

// Swaps two folders' places in one step. When the filesystem cannot exchange (EINVAL, ENOSYS), moves
// b aside, a into b's place and the old b to a's name, putting b back when the second move fails
// (`try_exchange` false goes that way at once). Nothing on success, else the system's text.
std::optional<std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b,
                                            bool try_exchange = true);

// The steps of an install, replaceable one by one so that a test can make any of them fail.
struct InstallSteps {
  std::function<std::optional<std::string>(const std::filesystem::path& archive, const std::filesystem::path& into)>
      unpack;
  std::function<std::optional<std::string>(const std::filesystem::path&, const std::filesystem::path&)> exchange =
      [](const std::filesystem::path& a, const std::filesystem::path& b) { return exchange_folders(a, b); };
  std::function<void(const std::filesystem::path&)> remove_old = [](const std::filesystem::path& p) {
    std::error_code ignored;
    std::filesystem::remove_all(p, ignored);
  };
};

// Installs the (already verified) archive over `app_folder`; `required` are the programs the archive
// must hold. Nothing on success, else the refusal's text; the archive is removed either way.
std::optional<std::string> install_update(const std::filesystem::path& archive, const std::filesystem::path& app_folder,
                                          const std::vector<std::string>& required, InstallSteps steps = {});

}  // namespace vantle::framework::update
