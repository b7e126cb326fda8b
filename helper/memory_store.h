/*
 * Declares a store whose whole state is one Contents value, handed over at construction, changed
 * through the EventStore calls and readable afterwards through contents(). That lets a caller set
 * up collections, items and access decisions, run commands and compare the result.
 */
#pragma once
// An event store held in memory: the fuzzer's store, and a fixture for pure tests. Events do not
// repeat here.

#include "store.h"

#include <map>

namespace vantle::apple {

class MemoryStore final : public EventStore {
 public:
  struct Contents {
    std::vector<Collection> lists, calendars;
    std::vector<Reminder> reminders;
    std::vector<Event> events;
    std::map<Kind, SystemAccess> access;  // absent: not determined
    // What request_access records for a kind that has no entry in access.
    SystemAccess undecided_answer = SystemAccess::full;
  };

  explicit MemoryStore(Contents contents) : contents_(std::move(contents)) {}

  // A reference to the live state, so later saves and removals show through it.
  const Contents& contents() const { return contents_; }

  SystemAccess access(Kind kind) override;
  SystemAccess request_access(Kind kind) override;
  void forget_access(Kind kind) override;
  std::vector<Collection> collections(Kind kind) override;
  std::optional<std::vector<Reminder>> reminders(const std::string& list_id) override;
  std::optional<Reminder> reminder(const std::string& id) override;
  StoreError save(Reminder& reminder) override;
  std::vector<Event> events(Millis from, Millis to, const std::vector<std::string>& calendar_ids) override;
  std::optional<Event> event(const std::string& id) override;
  StoreError save(Event& event) override;
  StoreError remove(const Event& event) override;

 private:
  const Collection* find(Kind kind, const std::string& id) const;

  Contents contents_;
  // Counts up only, so the id of a removed event is not handed out again.
  int next_id_ = 1;
};

}  // namespace vantle::apple
