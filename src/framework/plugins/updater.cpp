/*
 * Carries out update commands as jobs that may block. A command first claims the shared Updater
 * with try_begin; the job given to run_blocking_ then does the work, sends progress through an
 * emitter, folds results and exceptions into one Reply, releases the claim and answers. init has
 * to finish before the first command, since it may replace the Updater that jobs point to.
 */
#include "framework/plugins/updater.h"

#include <thread>

#include "framework/app.h"
#include "framework/update/install.h"
#include "framework/update/updater.h"

namespace vantle::framework {
namespace {

using nlohmann::json;

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings)
      : run_blocking_(std::move(settings.run_blocking)),
        updater_(std::make_unique<update::Updater>(config_from(std::move(settings)))) {
    if (!run_blocking_) run_blocking_ = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
  }

  std::string_view name() const override { return "updater"; }

  std::optional<std::string> init(App& app) override {
    // The settings may leave the version out. The Updater is then rebuilt from its own
    // configuration with the app's version filled in.
    if (updater_->config().version.empty()) {
      auto config = updater_->config();
      config.version = app.config().version;
      updater_ = std::make_unique<update::Updater>(std::move(config));
    }
    if (!updater_->config().app_folder.empty()) update::sweep_leftovers(updater_->config().app_folder);
    return std::nullopt;
  }

  bool handle(App& app, std::string_view command, Request& request) override {
    const bool download = command == "download" || command == "download_and_install";
    const bool install = command == "install" || command == "download_and_install";
    if (command != "check" && !download && !install) return false;
    // Claimed before the job is queued, so a second command is refused at once instead of waiting
    // behind the first.
    if (!updater_->try_begin()) {
      request.respond(Reply::failure("An update is already on its way."));
      return true;
    }
    Emitter emit = app.emitter();
    update::Updater* updater = updater_.get();
    // The job may outlive this call, so it copies flags and the responder rather than keeping the
    // command view or the request. The Updater is held by plain pointer and must outlive the job.
    run_blocking_([updater, check = command == "check", download, install, emit, respond = request.respond] {
      Reply reply = Reply::success();
      try {
        if (check) {
          auto found = updater->check();
          if (auto* error = std::get_if<std::string>(&found)) reply = Reply::failure(*error);
          else if (auto* release = std::get_if<update::Release>(&found))
            reply = Reply::success(json{{"version", release->version},
                                        {"currentVersion", updater->config().version},
                                        {"date", release->pub_date.empty() ? json(nullptr) : json(release->pub_date)},
                                        {"body", release->notes}});
          else reply = Reply::success(nullptr);
        } else {
          std::optional<std::string> failure;
          if (download)
            failure = updater->download([&](std::uint64_t received, std::optional<std::uint64_t> total) {
              emit(std::string(kUpdaterProgressEvent),
                   json{{"received", received}, {"total", total ? json(*total) : json(nullptr)}});
            });
          // "download_and_install" sets both flags, and a failed download skips the install.
          if (!failure && install) failure = updater->install();
          if (failure) reply = Reply::failure(*failure);
        }
      } catch (const std::exception& e) {
        reply = Reply::failure(std::string("The update failed: ") + e.what());
      }
      // Released before answering, so a page that reacts to the reply with another command is not
      // refused.
      updater->end();
      respond(std::move(reply));
    });
    return true;
  }

 private:
  static update::UpdaterConfig config_from(UpdaterSettings s) {
    return update::UpdaterConfig{std::move(s.endpoint), std::move(s.public_key), std::move(s.version),
                                 std::move(s.target), std::move(s.arch), std::move(s.app_folder),
                                 std::move(s.programs), s.max_download};
  }

  // Must stay declared above updater_: members are initialised in this order, and building
  // updater_ moves the rest of the settings away.
  std::function<void(std::function<void()>)> run_blocking_;
  std::unique_ptr<update::Updater> updater_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> updater_plugin(UpdaterSettings settings) {
  return std::make_unique<UpdaterPlugin>(std::move(settings));
}

}  // namespace vantle::framework
