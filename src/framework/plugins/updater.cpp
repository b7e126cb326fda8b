#include "framework/plugins/updater.h"

#include <sys/utsname.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "framework/app.h"
#include "framework/update/feed.h"
#include "framework/update/fetch.h"
#include "framework/update/install.h"
#include "framework/update/minisign.h"

namespace vantle::framework {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string machine_arch() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return name.machine;
}

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings) : settings_(std::move(settings)) {
    if (settings_.arch.empty()) settings_.arch = machine_arch();
    if (!settings_.run_blocking)
      settings_.run_blocking = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
  }

  std::string_view name() const override { return "updater"; }

  std::optional<std::string> init(App& app) override {
    if (settings_.version.empty()) settings_.version = app.config().version;
    if (!settings_.app_folder.empty()) update::sweep_leftovers(settings_.app_folder);
    return std::nullopt;
  }

  bool handle(App& app, std::string_view command, Request& request) override {
    const bool download = command == "download" || command == "download_and_install";
    const bool install = command == "install" || command == "download_and_install";
    if (command != "check" && !download && !install) return false;
    bool expected = false;
    if (!busy_.compare_exchange_strong(expected, true)) {
      request.respond(Reply::failure("An update is already on its way."));
      return true;
    }
    Emitter emit = app.emitter();
    settings_.run_blocking([this, command = std::string(command), download, install, emit,
                            respond = request.respond]() mutable {
      Reply reply = Reply::success();
      try {
        if (command == "check") {
          reply = check();
        } else {
          std::optional<std::string> failure;
          if (download) failure = fetch(emit);
          if (!failure && install) failure = put_in_place();
          if (failure) reply = Reply::failure(*failure);
        }
      } catch (const std::exception& e) {
        reply = Reply::failure(std::string("The update failed: ") + e.what());
      }
      busy_ = false;
      respond(std::move(reply));
    });
    return true;
  }

 private:
  Reply check() {
    if (settings_.endpoint.empty()) return Reply::failure("This build of Vantle has no update feed.");
    if (settings_.public_key.empty())
      return Reply::failure("This build of Vantle has no update key, so it cannot install updates.");
    const std::string url = update::feed_url(settings_.endpoint, settings_.target, settings_.arch, settings_.version);
    std::string body;
    update::FetchLimits limits;
    limits.max_bytes = update::kFeedLimit;
    limits.user_agent = "Vantle/" + settings_.version;
    const auto got = update::http_get(url, limits, [&](std::span<const char> piece) {
      body.append(piece.data(), piece.size());
      return true;
    });
    if (got.too_large) return Reply::failure("The update feed's answer is too large.");
    if (!got.error.empty()) return Reply::failure("The update feed could not be reached: " + got.error + ".");
    auto answer = update::parse_feed(got.status, body, settings_.version);
    std::lock_guard lock(mutex_);
    if (auto* error = std::get_if<std::string>(&answer)) return Reply::failure(*error);
    if (std::holds_alternative<update::NoUpdate>(answer)) {
      pending_.reset();
      return Reply::success(nullptr);
    }
    auto& release = std::get<update::Release>(answer);
    if (!pending_ || pending_->version != release.version) drop_download();
    pending_ = release;
    return Reply::success(json{{"version", release.version},
                               {"currentVersion", settings_.version},
                               {"date", release.pub_date.empty() ? json(nullptr) : json(release.pub_date)},
                               {"body", release.notes}});
  }

  std::optional<std::string> fetch(const Emitter& emit) {
    update::Release release;
    {
      std::lock_guard lock(mutex_);
      if (!pending_) return std::string("There is no update to download: check for updates first.");
      release = *pending_;
      drop_download();
    }
    if (settings_.public_key.empty())
      return std::string("This build of Vantle has no update key, so it cannot install updates.");
    if (settings_.app_folder.empty()) return std::string("Vantle could not work out where it is installed.");
    if (auto refusal = update::check_installable(settings_.app_folder)) return refusal;
    std::string error;
    auto file = update::make_download_file(settings_.app_folder, &error);
    if (!file) return "The update could not be saved beside Vantle: " + error;
    const auto forget = [&] {
      std::error_code ignored;
      fs::remove(*file, ignored);
    };
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    update::FetchLimits limits;
    limits.max_bytes = settings_.max_download;
    limits.allow_url = [](const std::string& u) { return update::download_url_allowed(u); };
    limits.user_agent = "Vantle/" + settings_.version;
    std::uint64_t told = 0;
    const auto got = update::http_get(
        release.url, limits,
        [&](std::span<const char> piece) {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          return static_cast<bool>(out);
        },
        [&](std::uint64_t received, std::optional<std::uint64_t> total) {
          const bool done = total && received == *total;
          if (received != 0 && received - told < 256 * 1024 && !done) return;
          told = received;
          emit(std::string(kUpdaterProgressEvent),
               json{{"received", received}, {"total", total ? json(*total) : json(nullptr)}});
        });
    out.close();
    const std::string named = "The download of Vantle " + release.version;
    if (got.cut_short) {
      forget();
      return update_cut_short_text(release.version);
    }
    if (got.too_large) {
      forget();
      return named + " is larger than an update may be, so it was not installed.";
    }
    if (!got.error.empty() || got.status != 200 || !out) {
      forget();
      if (got.error.empty() && got.status != 200)
        return named + " was refused by the server (" + std::to_string(got.status) + "), so it was not installed.";
      return named + " failed: " + (got.error.empty() ? std::string("it could not be saved") : got.error) + ".";
    }
    if (auto mismatch = update::verify_file(*file, release.signature, settings_.public_key)) {
      forget();
      return mismatch;
    }
    std::lock_guard lock(mutex_);
    downloaded_ = *file;
    return std::nullopt;
  }

  std::optional<std::string> put_in_place() {
    fs::path archive;
    {
      std::lock_guard lock(mutex_);
      if (!downloaded_) return std::string("There is no downloaded update to install.");
      archive = *downloaded_;
      downloaded_.reset();
    }
    auto failure = update::install_update(archive, settings_.app_folder, settings_.programs);
    if (!failure) {
      std::lock_guard lock(mutex_);
      pending_.reset();
    }
    return failure;
  }

  // With the mutex held.
  void drop_download() {
    if (!downloaded_) return;
    std::error_code ignored;
    fs::remove(*downloaded_, ignored);
    downloaded_.reset();
  }

  UpdaterSettings settings_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<update::Release> pending_;
  std::optional<fs::path> downloaded_;
};

}  // namespace

std::string update_cut_short_text(std::string_view version) {
  return "The download of Vantle " + std::string(version) + " was cut short, so it was not installed.";
}

std::unique_ptr<Plugin> updater_plugin(UpdaterSettings settings) {
  return std::make_unique<UpdaterPlugin>(std::move(settings));
}

}  // namespace vantle::framework
