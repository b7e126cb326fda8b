// "reminder-lists", "reminders" and "reminder-save".

#include "commands.h"
#include "local_time.h"
#include "values.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vantle::apple {

namespace {

constexpr Millis kAlarmNear = 60'000;  // an alarm this close to a due time belongs to it

bool is_high(int priority) { return priority >= 1 && priority <= 4; }

Json list_record(const Collection& list) {
  return {{"id", list.id}, {"title", list.title}, {"colour", hex(list.colour)}, {"account", list.account}};
}

Json reminder_record(const Reminder& reminder) {
  const auto when = due(reminder.due);
  return {{"id", reminder.id},
          {"list_id", reminder.list_id},
          {"title", reminder.title},
          {"notes", text(reminder.notes)},
          {"completed", reminder.completed},
          {"completed_at", millis(reminder.completed_at)},
          {"due_at", when ? millis(when->instant) : Json(nullptr)},
          {"due_has_time", when && when->timed},
          {"modified_at", millis(reminder.modified_at)},
          {"urgent", is_high(reminder.priority)}};
}

std::optional<Collection> list_named(EventStore& store, const std::string& id) {
  for (auto& list : store.collections(Kind::reminders)) {
    if (list.id == id) return list;
  }
  return std::nullopt;
}

// The list the request names by `list_id`, or the failure to answer.
std::variant<Collection, Failure> reminder_list(EventStore& store, const Json& input) {
  const Json* id = key(input, "list_id");
  if (id == nullptr || !id->is_string()) return failed("A list_id is needed.");
  if (auto list = list_named(store, id->get<std::string>())) return *list;
  return not_found("That list is no longer in Reminders.");
}

bool near(Millis a, Millis b) { return std::fabs(a - b) < kAlarmNear; }

}  // namespace

Outcome reminder_lists_command(const Json&, Context& context) {
  if (auto refused = require(context.store, Kind::reminders)) return *refused;
  Json answer = Json::array();
  for (const auto& list : context.store.collections(Kind::reminders)) answer.push_back(list_record(list));
  return answer;
}

Outcome reminders_command(const Json& input, Context& context) {
  if (auto refused = require(context.store, Kind::reminders)) return *refused;
  auto list = reminder_list(context.store, input);
  if (auto* failure = std::get_if<Failure>(&list)) return *failure;
  if (std::get<Collection>(list).unreadable) return unreadable_failure(Kind::reminders, std::get<Collection>(list));
  auto all = context.store.reminders(std::get<Collection>(list).id);
  if (!all) return failed("Reminders did not answer.");

  std::vector<const Reminder*> picked;
  for (const auto& reminder : *all) {
    if (!reminder.completed) picked.push_back(&reminder);
  }
  if (auto since = date(input, "completed_since")) {
    for (const auto& reminder : *all) {
      if (reminder.completed && reminder.completed_at && *reminder.completed_at >= *since) {
        picked.push_back(&reminder);
      }
    }
  }
  Json answer = Json::array();
  std::set<std::string> seen;
  for (const Reminder* reminder : picked) {
    if (seen.insert(reminder->id).second) answer.push_back(reminder_record(*reminder));
  }
  return answer;
}

Outcome reminder_save_command(const Json& input, Context& context) {
  EventStore& store = context.store;
  if (auto refused = require(store, Kind::reminders)) return *refused;

  // Find the reminder named by `id`, or make a new one. A present `id` that is not a text is
  // refused: treating it as absent would turn a malformed update into a duplicate reminder.
  Reminder reminder;
  const Json* id = key(input, "id");
  if (id != nullptr && !id->is_null() && !id->is_string()) return failed("id must be text.");
  if (id != nullptr && id->is_string()) {
    const auto wanted = id->get<std::string>();
    std::optional<Reminder> found = store.reminder(wanted);
    if (!found) {
      const Json* list_id = key(input, "list_id");
      auto named = list_id != nullptr && list_id->is_string() ? list_named(store, list_id->get<std::string>()) : std::nullopt;
      // A list that cannot be read may hold it: say that, rather than that it is gone.
      if (named && named->unreadable) return unreadable_failure(Kind::reminders, *named);
      if (named) {
        auto all = store.reminders(named->id);
        if (!all) return failed("Reminders did not answer.");
        for (auto& candidate : *all) {
          if (candidate.id == wanted) {
            found = candidate;
            break;
          }
        }
      }
    }
    if (!found) return not_found("That reminder is no longer in Reminders.");
    reminder = *found;
  } else {
    auto list = reminder_list(store, input);
    if (auto* failure = std::get_if<Failure>(&list)) return *failure;
    if (std::get<Collection>(list).unreadable) return unreadable_failure(Kind::reminders, std::get<Collection>(list));
    const Json* title = key(input, "title");
    if (title == nullptr || !title->is_string() || is_blank(title->get<std::string>())) {
      return failed("A new reminder needs a title.");
    }
    reminder.list_id = std::get<Collection>(list).id;
    reminder.title = title->get<std::string>();
  }

  if (auto list = list_named(store, reminder.list_id); list && list->unreadable) {
    return unreadable_failure(Kind::reminders, *list);
  } else if (list && !list->writable) {
    return failed("The list \"" + list->title + "\" is read-only, so its reminders cannot be changed.");
  }

  if (const Json* title = key(input, "title"); title != nullptr && title->is_string()) {
    if (auto refused = check_text(TextField::title, title->get<std::string>())) return *refused;
    reminder.title = title->get<std::string>();
  }

  if (const Json* notes = key(input, "notes")) {
    if (notes->is_null() || (notes->is_string() && notes->get<std::string>().empty())) {
      reminder.notes.reset();
    } else if (notes->is_string()) {
      if (auto refused = check_text(TextField::notes, notes->get<std::string>())) return *refused;
      reminder.notes = notes->get<std::string>();
    } else {
      return failed("notes must be text or null.");
    }
  }

  const auto old_due = due(reminder.due);
  std::optional<bool> has_time;
  if (const Json* flag = key(input, "due_has_time"); flag != nullptr && flag->is_boolean()) {
    has_time = flag->get<bool>();
  }
  if (const Json* due_at = key(input, "due_at")) {
    if (due_at->is_null()) {
      reminder.due.reset();
    } else if (auto instant = date(due_at)) {
      const bool timed = has_time.value_or(old_due ? old_due->timed : false);
      reminder.due = due_parts(*instant, timed);
    } else {
      return failed("due_at must be a time in milliseconds or null.");
    }
  } else if (has_time && old_due && old_due->timed != *has_time) {
    reminder.due = due_parts(old_due->instant, *has_time);
  }

  if (const Json* completed = key(input, "completed"); completed != nullptr && completed->is_boolean()) {
    const bool done = completed->get<bool>();
    if (done != reminder.completed) {
      reminder.completed = done;
      reminder.completed_at = done ? std::optional<Millis>(context.now()) : std::nullopt;
    }
  }

  if (const Json* urgent = key(input, "urgent"); urgent != nullptr && urgent->is_boolean()) {
    const bool want = urgent->get<bool>();
    if (want && !is_high(reminder.priority)) reminder.priority = 1;
    if (!want && is_high(reminder.priority)) reminder.priority = 0;
  }

  const auto new_due = due(reminder.due);
  if (is_high(reminder.priority) && new_due && new_due->timed) {
    auto& alarms = reminder.alarms;
    if (old_due && old_due->instant != new_due->instant) {
      std::erase_if(alarms, [&](const std::optional<Millis>& at) { return at && near(*at, old_due->instant); });
    }
    const bool covered = std::any_of(alarms.begin(), alarms.end(), [&](const std::optional<Millis>& at) {
      return at && near(*at, new_due->instant);
    });
    if (!covered) alarms.push_back(new_due->instant);
  }

  reminder.modified_at = context.now();
  if (auto refusal = store.save(reminder)) return failed("Reminders would not save that: " + *refusal);
  return reminder_record(reminder);
}

}  // namespace vantle::apple
