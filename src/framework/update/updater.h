#pragma once
// The update flow without the app around it: ask the feed, fetch the newer release beside the app
// folder and check its signature, put it in place. The updater plug-in runs these on a blocking
// thread and answers the page; a test drives them against a loopback server.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/update/feed.h"

namespace vantle::framework::update {

struct UpdaterConfig {
  std::string endpoint;    // with "{{target}}", "{{arch}}", "{{current_version}}"; empty: no feed
  std::string public_key;  // base64 of the minisign public-key file; empty: no updates
  std::string version;     // the running version
  std::string target = "linux";
  std::string arch;        // empty: the machine's own
  std::filesystem::path app_folder;  // empty: not running from an app folder
  std::vector<std::string> programs;
  std::uint64_t max_download = 512ull * 1024 * 1024;
};

// The download's progress: bytes so far and the announced size.
using ProgressFn = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// "The download of Vantle <version> was cut short, so it was not installed."
std::string cut_short_text(std::string_view version);

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // The newer release, nothing when this copy is current, or the refusal's text. A release whose
  // signature is not by our key, or was made for another version than the feed names, is refused.
  std::variant<std::monostate, Release, std::string> check();
  // Fetches and checks the release the last check found; nothing on success, else the text.
  std::optional<std::string> download(const ProgressFn& progress = {});
  // Puts the downloaded release in place; nothing on success, else the text.
  std::optional<std::string> install();

  // One operation at a time: false when one is running (the caller then refuses).
  bool try_begin();
  void end();

  const UpdaterConfig& config() const { return config_; }

 private:
  void drop_download();  // with the mutex held

  UpdaterConfig config_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<Release> pending_;
  std::optional<std::filesystem::path> downloaded_;
};

}  // namespace vantle::framework::update
