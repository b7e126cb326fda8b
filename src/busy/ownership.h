#pragma once
// Which running copy of the app drives the bar. The copies never talk to each other: one small file
// under the user's home names the process that holds the bar, and a record whose process has ended
// counts as no owner.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantle::busy {

// The ownership record, written as compact JSON with the keys in this order.
struct Owner {
  std::string app;   // bundle identifier; written, never compared
  std::string name;  // product name, shown to other copies as the holder
  std::int64_t pid = 0;
  bool operator==(const Owner&) const = default;
};

// What this copy writes into its record.
struct OwnerIdentity {
  std::string app = "com.vantle.desktop";
  std::string name = "Vantle";
};

// The file's place under a home folder.
inline constexpr std::string_view kOwnershipFile = "Library/Application Support/Vantle BUSY Bar/owner.json";

// The ownership file under `home`; none when there is no home folder (unset or empty).
std::optional<std::filesystem::path> ownership_file_path(const char* home);

// Reads a record: an object with app, name and pid in any order (other keys ignored), or an array of the
// three in that order. None for a missing key, a wrong type, a pid outside 32 bits or text that is not JSON.
std::optional<Owner> parse_owner(std::string_view text);

// {"app":…,"name":…,"pid":…} without a line end.
std::string owner_json(const Owner& owner);

// True when a signal could be delivered to `pid` (kill with signal 0). A pid of 0 or below names no
// process of its own and is never live; a process we may not signal (EPERM) is not counted as live.
bool pid_is_live(std::int64_t pid);

// The answer of a claim.
struct ClaimAnswer {
  bool ok = true;
  std::optional<std::string> held_by;
  nlohmann::json to_json() const;
  bool operator==(const ClaimAnswer&) const = default;
};

// The claim's first decision, from the live owner found (if any).
enum class ClaimStep { AlreadyOurs, HeldByOther, Write };
ClaimStep claim_step(const std::optional<Owner>& live_owner, std::int64_t self_pid, bool take);

// The answer once the record is written and read again.
ClaimAnswer answer_from_owner(const std::optional<Owner>& live_owner, std::int64_t self_pid);

class Ownership {
 public:
  using LivenessCheck = std::function<bool(std::int64_t pid)>;

  Ownership(std::optional<std::filesystem::path> file, OwnerIdentity identity, std::int64_t self_pid,
            LivenessCheck is_live = pid_is_live);

  // The file under $HOME, this process's id, and kill(pid, 0) as the liveness check.
  static Ownership from_environment(OwnerIdentity identity = {});

  // The live owner: this process's own record, or another whose process can be signalled.
  std::optional<Owner> read_owner() const;
  bool owner_is_self_or_none() const;

  // The `busy_bar_claim` body: keep, refuse, or write this copy's record and read it back.
  ClaimAnswer claim(bool take) const;
  // The `busy_bar_release` body: deletes the file only when it names this process.
  void release() const;

  const std::optional<std::filesystem::path>& file() const { return file_; }
  std::int64_t self_pid() const { return self_pid_; }

 private:
  void write_own_record() const;

  std::optional<std::filesystem::path> file_;
  OwnerIdentity identity_;
  std::int64_t self_pid_;
  LivenessCheck is_live_;
};

}  // namespace vantle::busy
