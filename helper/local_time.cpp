/*
 * Converts between instants in milliseconds and calendar fields, with the C library's localtime_r
 * and mktime for the current zone, timegm for UTC and libical for named zones. Day arithmetic
 * breaks an instant into local fields, edits them and rebuilds the instant, so days of 23 or 25
 * hours come out right. due and due_parts are the two directions for reminder dates. Nothing is
 * kept between calls.
 */
#include "local_time.h"

#include <libical/ical.h>

#include <cmath>
#include <ctime>

namespace vantle::apple {

namespace {

// Floor, not truncation, keeps instants before 1970 in order: -1 ms becomes second -1, not 0.
std::time_t seconds_of(Millis instant) { return static_cast<std::time_t>(std::floor(instant / 1000)); }

std::tm local_fields(Millis instant) {
  std::time_t t = seconds_of(instant);
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields;
}

Millis from_local(std::tm fields) {
  // -1 makes mktime work out daylight saving for the edited date; a flag left over from another
  // day could shift the result by an hour.
  fields.tm_isdst = -1;
  return static_cast<Millis>(std::mktime(&fields)) * 1000;
}

}  // namespace

Millis local_midnight(int year, int month, int day) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  return from_local(fields);
}

Millis start_of_day(Millis instant) {
  std::tm fields = local_fields(instant);
  fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
  return from_local(fields);
}

Millis add_days(Millis midnight, int days) {
  std::tm fields = local_fields(midnight);
  // The day may run past the month's end, as mktime carries it over: 31 January plus 1 is day 32,
  // read as 1 February.
  fields.tm_mday += days;
  fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
  return from_local(fields);
}

std::optional<Due> due(const std::optional<DueParts>& parts) {
  if (!parts) return std::nullopt;
  if (parts->month < 1 || parts->month > 12 || parts->day < 1 || parts->day > 31) return std::nullopt;
  if (!parts->hour) return Due{local_midnight(parts->year, parts->month, parts->day), false};

  std::tm fields{};
  fields.tm_year = parts->year - 1900;
  fields.tm_mon = parts->month - 1;
  fields.tm_mday = parts->day;
  fields.tm_hour = *parts->hour;
  fields.tm_min = parts->minute.value_or(0);
  fields.tm_sec = parts->second.value_or(0);
  if (parts->zone.empty()) return Due{from_local(fields), true};
  if (parts->zone == "UTC") return Due{static_cast<Millis>(timegm(&fields)) * 1000, true};

  icaltimezone* zone = icaltimezone_get_builtin_timezone(parts->zone.c_str());
  if (zone == nullptr) return std::nullopt;
  icaltimetype time = icaltime_null_time();
  time.year = parts->year;
  time.month = parts->month;
  time.day = parts->day;
  time.hour = fields.tm_hour;
  time.minute = fields.tm_min;
  time.second = fields.tm_sec;
  time.zone = zone;
  return Due{static_cast<Millis>(icaltime_as_timet_with_zone(time, zone)) * 1000, true};
}

// Without a time the hour stays unset, which is how due() later recognises a plain date.
DueParts due_parts(Millis instant, bool timed) {
  std::time_t t = seconds_of(instant);
  std::tm fields{};
  DueParts parts;
  if (timed) {
    gmtime_r(&t, &fields);
    parts.hour = fields.tm_hour;
    parts.minute = fields.tm_min;
    parts.second = fields.tm_sec;
    parts.zone = "UTC";
  } else {
    localtime_r(&t, &fields);
  }
  parts.year = fields.tm_year + 1900;
  parts.month = fields.tm_mon + 1;
  parts.day = fields.tm_mday;
  return parts;
}

}  // namespace vantle::apple
