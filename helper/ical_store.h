#pragma once
// The event store as iCalendar files: one file per reminder list (VTODO items) under reminders/,
// one per event calendar (VEVENT items) under calendars/, and the user's access decisions in
// access.json, all in one folder. Several helpers may run at once: every write holds the
// folder's lock (.lock, flock) and goes through a temporary file renamed over the old one.

#include "store.h"

#include <filesystem>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>

namespace vantle::apple {

struct StoreSettings {
  std::filesystem::path folder;
  // How a request for access that the user has not decided yet is answered: granted, denied, or
  // left waiting until access.json holds a decision (as a system prompt waits for the user).
  enum class Undecided { grant, deny, wait } undecided = Undecided::grant;

  // VANTLE_EVENT_STORE (else $XDG_DATA_HOME or ~/.local/share, then com.vantle.desktop/event-store)
  // and VANTLE_ACCESS_UNDECIDED ("grant", "deny" or "wait").
  static StoreSettings from_environment();
};

class IcalFileStore final : public EventStore {
 public:
  // `now` stamps modification times; `before_commit` runs just before a write becomes visible.
  IcalFileStore(StoreSettings settings, std::function<Millis()> now, std::function<void()> before_commit = {});
  ~IcalFileStore() override;

  SystemAccess access(Kind kind) override;
  SystemAccess request_access(Kind kind) override;
  void forget_access(Kind kind) override;
  std::optional<std::string> access_file() override;
  std::vector<Collection> collections(Kind kind) override;
  std::optional<std::vector<Reminder>> reminders(const std::string& list_id) override;
  std::optional<Reminder> reminder(const std::string& id) override;
  StoreError save(Reminder& reminder) override;
  std::vector<Event> events(Millis from, Millis to, const std::vector<std::string>& calendar_ids) override;
  std::optional<Event> event(const std::string& id) override;
  StoreError save(Event& event) override;
  StoreError remove(const Event& event) override;

 private:
  std::filesystem::path kind_folder(Kind kind) const;
  StoreError write(const std::filesystem::path& path, const std::string& text);

  // A file's calendar as read now. Parsing a large file costs far more than reading it, and one
  // command may look at the same file several times, so parsed files are kept for the run with the
  // text they came from and reused while the file still holds exactly that text.
  struct Parsed;
  const Parsed& read(const std::filesystem::path& path);
  // The same, for a change: the caller owns the calendar and it is no longer kept.
  std::unique_ptr<Parsed> read_to_change(const std::filesystem::path& path);

  StoreSettings settings_;
  std::function<Millis()> now_;
  std::function<void()> before_commit_;
  std::map<std::filesystem::path, std::unique_ptr<Parsed>> parsed_;
  std::uint64_t reads_ = 0;  // orders the kept files by their last use
};

}  // namespace vantle::apple
