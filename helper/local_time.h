#pragma once
// Calendar arithmetic in the user's current time zone (the process's TZ), and the due-date
// components of reminders.

#include "store.h"

#include <optional>

namespace vantle::apple {

struct Due {
  Millis instant;
  bool timed;  // the due date has a time of day
};

// The instant of due-date components: local midnight for a date, else the time of day in the
// components' zone (the current zone when they have none); nothing when they name no real time.
std::optional<Due> due(const std::optional<DueParts>& parts);

// Components to store for an instant: year, month and day in the current zone for a date; for a
// date with a time, the instant pinned in UTC.
DueParts due_parts(Millis instant, bool timed);

// Local midnight of the day that holds the instant, and the midnight a number of days later.
Millis start_of_day(Millis instant);
Millis add_days(Millis midnight, int days);

// Local midnight of a calendar date.
Millis local_midnight(int year, int month, int day);

}  // namespace vantle::apple
