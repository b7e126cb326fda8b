/*
 * Finds, fetches and installs a newer release in three steps that hand over through two fields.
 * check() stores an accepted release in pending_, download() turns that into a verified file in
 * downloaded_, and install() uses the file up. mutex_ guards both fields but is not held during
 * network or install work. The steps do not test busy_ themselves: a caller brackets them with
 * try_begin() and end(). Failures come back as text for the user.
 */
#include "framework/update/updater.h"

#include <sys/utsname.h>

#include <fstream>

#include "framework/update/fetch.h"
#include "framework/update/install.h"
#include "framework/update/minisign.h"
#include "framework/update/signed_version.h"

namespace vantle::framework::update {

namespace fs = std::filesystem;

namespace {

// Gives the kernel's name for the hardware, such as x86_64, which becomes part of the feed's
// address.
std::string machine_arch() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return name.machine;
}

constexpr std::string_view kNoKey = "This build of Vantle has no update key, so it cannot install updates.";

// Nothing when the release's signature is by our key and signed for exactly the version the feed
// offers, newer than this copy; else the refusal. Checked before anything is downloaded; the file
// itself is checked against the same signature once it is here.
std::optional<std::string> vet_signature(const Release& release, const std::string& key_text,
                                         const std::string& running) {
  auto key = parse_public_key(key_text);
  if (auto* error = std::get_if<std::string>(&key)) return *error;
  auto signature = parse_signature(release.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return *error;
  const auto& parsed = std::get<Signature>(signature);
  // Must come before the comment is used: until its signature verifies, the version it names could
  // have been edited.
  if (!trusted_comment_verifies(std::get<PublicKey>(key), parsed)) return std::string(kSignatureMismatch);
  return check_signed_version(parsed.trusted_comment, release.version, running);
}

}  // namespace

std::string cut_short_text(std::string_view version) {
  return "The download of Vantle " + std::string(version) + " was cut short, so it was not installed.";
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {
  if (config_.arch.empty()) config_.arch = machine_arch();
}

// The exchange tests and sets in one step, so of two threads only one gets true. The strong form
// matters because there is no retry: a spurious failure would look like a running operation.
bool Updater::try_begin() {
  bool expected = false;
  return busy_.compare_exchange_strong(expected, true);
}

// Clears the flag whoever calls it, so only the caller that got true from try_begin() should.
void Updater::end() { busy_ = false; }

std::variant<std::monostate, Release, std::string> Updater::check() {
  if (config_.endpoint.empty()) return std::string("This build of Vantle has no update feed.");
  if (config_.public_key.empty()) return std::string(kNoKey);
  const std::string url = feed_url(config_.endpoint, config_.target, config_.arch, config_.version);
  std::string body;
  FetchLimits limits;
  limits.max_bytes = kFeedLimit;
  limits.user_agent = "Vantle/" + config_.version;
  const auto got = http_get(url, limits, [&](std::span<const char> piece) {
    body.append(piece.data(), piece.size());
    return true;
  });
  if (got.too_large) return std::string("The update feed's answer is too large.");
  if (!got.error.empty()) return "The update feed could not be reached: " + got.error + ".";
  auto answer = parse_feed(got.status, body, config_.version);
  // Taken only now, so that a slow feed does not hold up other users of the fields.
  std::lock_guard lock(mutex_);
  // An error in the feed's answer leaves an earlier release and its download in place, unlike the
  // two cases below, which clear both.
  if (auto* error = std::get_if<std::string>(&answer)) return *error;
  if (std::holds_alternative<NoUpdate>(answer)) {
    pending_.reset();
    drop_download();
    return std::monostate{};
  }
  auto& release = std::get<Release>(answer);
  if (auto refusal = vet_signature(release, config_.public_key, config_.version)) {
    pending_.reset();
    drop_download();
    return *refusal;
  }
  // Compared before pending_ is overwritten. Finding the same version and signature again keeps a
  // file already downloaded; any difference deletes it.
  if (!pending_ || pending_->version != release.version || pending_->signature != release.signature) drop_download();
  pending_ = release;
  return release;
}

std::optional<std::string> Updater::download(const ProgressFn& progress) {
  Release release;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return std::string("There is no update to download: check for updates first.");
    // A copy, so the download can run without the lock even if another check replaces pending_.
    release = *pending_;
    drop_download();
  }
  if (config_.public_key.empty()) return std::string(kNoKey);
  if (config_.app_folder.empty()) return std::string("Vantle could not work out where it is installed.");
  // Before anything is fetched: an update that could not be put in place is not downloaded.
  if (auto refusal = check_installable(config_.app_folder)) return refusal;
  std::string error;
  auto file = make_download_file(config_.app_folder, &error);
  if (!file) return "The update could not be saved beside Vantle: " + error;
  const auto forget = [&] {
    std::error_code ignored;
    fs::remove(*file, ignored);
  };
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  FetchLimits limits;
  limits.max_bytes = config_.max_download;
  limits.allow_url = [](const std::string& u) { return download_url_allowed(u); };
  limits.user_agent = "Vantle/" + config_.version;
  std::uint64_t told = 0;
  const auto got = http_get(
      release.url, limits,
      [&](std::span<const char> piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        // False reports a failed write, such as a full disk; the stream stays failed, and the test
        // of `out` below picks it up.
        return static_cast<bool>(out);
      },
      [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        // Reports the start, then steps of at least 256 KiB (262144 bytes), then the end. After a
        // report at 300000, one at 500000 is skipped and one at 600000 passes. A last piece is
        // told however small, provided the total is known.
        const bool done = total && received == *total;
        if (received != 0 && received - told < 256 * 1024 && !done) return;
        told = received;
        if (progress) progress(received, total);
      });
  // Closed before the checks: this flushes the last bytes for verify_file() to read, and a failed
  // flush shows in `out`.
  out.close();
  const std::string named = "The download of Vantle " + release.version;
  if (got.cut_short) {
    forget();
    return cut_short_text(release.version);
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
  // check() verified only the signed comment; this ties the file's bytes to the same signature.
  // downloaded_ is set only after it passes.
  if (auto mismatch = verify_file(*file, release.signature, config_.public_key)) {
    forget();
    return mismatch;
  }
  std::lock_guard lock(mutex_);
  downloaded_ = *file;
  return std::nullopt;
}

std::optional<std::string> Updater::install() {
  fs::path archive;
  {
    std::lock_guard lock(mutex_);
    if (!downloaded_) return std::string("There is no downloaded update to install.");
    archive = *downloaded_;
    // Taken out before the attempt, so a file is tried once. After a failure pending_ remains, and
    // download() can fetch it again without a new check.
    downloaded_.reset();
  }
  auto failure = install_update(archive, config_.app_folder, config_.programs);
  if (!failure) {
    std::lock_guard lock(mutex_);
    pending_.reset();
  }
  return failure;
}

// Takes no lock itself: check() and download() call it with mutex_ held. A file that cannot be
// deleted is ignored and forgotten.
void Updater::drop_download() {
  if (!downloaded_) return;
  std::error_code ignored;
  fs::remove(*downloaded_, ignored);
  downloaded_.reset();
}

}  // namespace vantle::framework::update
