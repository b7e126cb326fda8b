#pragma once
// The updater plug-in: "plugin:updater|check" asks the feed for a newer release; "download" fetches
// it beside the app folder (progress as "updater-progress" {received, total}) and checks its
// signature; "install" unpacks it into a staging folder and swaps it with the app folder;
// "download_and_install" does both. One operation at a time; every refusal leaves the app folder
// as it was and removes what it fetched.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/plugin.h"

namespace vantle::framework {

struct UpdaterSettings {
  // The feed with "{{target}}", "{{arch}}" and "{{current_version}}"; empty: this build has none.
  std::string endpoint;
  // The minisign public key (base64 of its file); empty: this build cannot install updates.
  std::string public_key;
  std::string version;  // the running version; empty: the configuration's
  std::string target = "linux";
  std::string arch;  // empty: the machine's own (uname)
  // The app folder recorded at start; empty when the program does not run from one.
  std::filesystem::path app_folder;
  std::vector<std::string> programs;  // what an update archive must hold at its top
  std::uint64_t max_download = 512ull * 1024 * 1024;
  // Runs a job on a thread that may block (the async runtime's blocking pool).
  std::function<void(std::function<void()>)> run_blocking;
};

inline constexpr std::string_view kUpdaterProgressEvent = "updater-progress";

std::unique_ptr<Plugin> updater_plugin(UpdaterSettings settings);

}  // namespace vantle::framework
