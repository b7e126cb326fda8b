#include "busy/ownership.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vantle::busy {

namespace fs = std::filesystem;

std::optional<fs::path> ownership_file_path(const char* home) {
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path(home) / std::string(kOwnershipFile);
}

std::optional<Owner> parse_owner(std::string_view text) {
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const nlohmann::json *app = nullptr, *name = nullptr, *pid = nullptr;
  if (doc.is_object()) {
    auto find = [&](const char* key) -> const nlohmann::json* {
      const auto it = doc.find(key);
      return it == doc.end() ? nullptr : &*it;
    };
    app = find("app");
    name = find("name");
    pid = find("pid");
  } else if (doc.is_array() && doc.size() == 3) {
    app = &doc[0];
    name = &doc[1];
    pid = &doc[2];
  }
  if (!app || !name || !pid || !app->is_string() || !name->is_string() || !pid->is_number_integer())
    return std::nullopt;
  const std::int64_t id = pid->is_number_unsigned()
                              ? (pid->get<std::uint64_t>() > INT32_MAX ? std::int64_t{INT64_MAX} : pid->get<std::int64_t>())
                              : pid->get<std::int64_t>();
  if (id < INT32_MIN || id > INT32_MAX) return std::nullopt;
  return Owner{app->get<std::string>(), name->get<std::string>(), id};
}

std::string owner_json(const Owner& owner) {
  nlohmann::ordered_json j;
  j["app"] = owner.app;
  j["name"] = owner.name;
  j["pid"] = owner.pid;
  return j.dump();
}

bool pid_is_live(std::int64_t pid) {
  // kill(0, …) and negative pids address process groups, which would make such a record live for ever.
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0;  // EPERM and ESRCH both count as not live
}

nlohmann::json ClaimAnswer::to_json() const {
  return {{"ok", ok}, {"held_by", held_by ? nlohmann::json(*held_by) : nlohmann::json(nullptr)}};
}

ClaimStep claim_step(const std::optional<Owner>& live_owner, std::int64_t self_pid, bool take) {
  if (live_owner && live_owner->pid == self_pid) return ClaimStep::AlreadyOurs;
  if (live_owner && !take) return ClaimStep::HeldByOther;
  return ClaimStep::Write;
}

ClaimAnswer answer_from_owner(const std::optional<Owner>& live_owner, std::int64_t self_pid) {
  if (!live_owner || live_owner->pid == self_pid) return {true, std::nullopt};
  return {false, live_owner->name};
}

Ownership::Ownership(std::optional<fs::path> file, OwnerIdentity identity, std::int64_t self_pid,
                     LivenessCheck is_live)
    : file_(std::move(file)), identity_(std::move(identity)), self_pid_(self_pid), is_live_(std::move(is_live)) {}

Ownership Ownership::from_environment(OwnerIdentity identity) {
  return Ownership(ownership_file_path(std::getenv("HOME")), std::move(identity), ::getpid());
}

std::optional<Owner> Ownership::read_owner() const {
  if (!file_) return std::nullopt;
  std::ifstream in(*file_, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto owner = parse_owner(text.str());
  if (!owner || owner->pid <= 0) return std::nullopt;
  if (owner->pid == self_pid_) return owner;
  if (!is_live_(owner->pid)) return std::nullopt;
  return owner;
}

bool Ownership::owner_is_self_or_none() const {
  const auto owner = read_owner();
  return !owner || owner->pid == self_pid_;
}

void Ownership::write_own_record() const {
  std::error_code ec;
  fs::create_directories(file_->parent_path(), ec);  // a failure shows in the re-read
  fs::path tmp = *file_;
  tmp.replace_extension("tmp");
  const std::string record = owner_json({identity_.app, identity_.name, self_pid_});
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::write(fd, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done == record.size()) fs::rename(tmp, *file_, ec);  // atomic replace; a failure is ignored
}

ClaimAnswer Ownership::claim(bool take) const {
  const auto owner = read_owner();
  switch (claim_step(owner, self_pid_, take)) {
    case ClaimStep::AlreadyOurs: return {true, std::nullopt};
    case ClaimStep::HeldByOther: return {false, owner->name};
    case ClaimStep::Write: break;
  }
  if (!file_) return {true, std::nullopt};
  write_own_record();
  return answer_from_owner(read_owner(), self_pid_);
}

void Ownership::release() const {
  const auto owner = read_owner();
  if (!owner || owner->pid != self_pid_ || !file_) return;
  std::error_code ec;
  fs::remove(*file_, ec);
}

}  // namespace vantle::busy
