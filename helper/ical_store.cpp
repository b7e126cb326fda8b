/*
 * Keeps reminders and events in iCalendar files, one .ics file for each list or calendar, and
 * edits them through libical. A read takes a file's text through checks on size and damage to a
 * parsed tree, which stays in memory and is used again while the text is unchanged. A save or
 * removal takes the folder lock, reads the file again, lifts its tree out of that memory, edits it
 * in place and puts the new file over the old one by a rename. Repeating events are stored as a
 * rule and unrolled when asked for. The access decisions sit beside the calendars in access.json.
 */
#include "ical_store.h"

#include "local_time.h"

#include <libical/ical.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <variant>

namespace vantle::apple {

namespace fs = std::filesystem;

namespace {

// One walk through a repeating event's rule takes at most this many steps; a runaway rule stops here.
constexpr int kMostSteps = 20'000;
// libical reads a long unfolded line in quadratic time, so a file is read only up to these sizes
// (files written here fold their lines at 75 bytes).
constexpr std::uintmax_t kLargestFile = 4 * 1024 * 1024;
constexpr std::size_t kLongestLine = 256 * 1024;

// ---- small owners --------------------------------------------------------------------------

struct ComponentFree {
  // Frees the whole subtree, so raw pointers to children die with their calendar.
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The store's folders are the user's alone (their reminders, events and access decisions): each one
// missing, from the top down, is made with mode 0700 whatever the process's mask.
void make_private_folders(const fs::path& folder) {
  fs::path made;
  for (const auto& part : folder) {
    made /= part;
    // mkdir succeeds just for a folder that was missing, so one already there keeps its mode. For
    // "/home/u/x" the loop tries "/", "/home", "/home/u" and "/home/u/x".
    if (::mkdir(made.c_str(), 0700) == 0) ::chmod(made.c_str(), 0700);
  }
}

// Takes an exclusive flock for the length of a scope, so that one helper's read, edit and write do
// not mix with another's. The lock has a file of its own because write() replaces a calendar by
// rename, and a lock on the calendar would stay with the replaced file. It is advisory: a program
// that does not ask for it is not held back.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    make_private_folders(folder);
    fd_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // A signal can break off the wait, which is then taken up again.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// ---- files ---------------------------------------------------------------------------------

std::optional<std::string> read_text(const fs::path& path) {
  // A file that cannot be opened gives nullopt, while an empty one gives an empty text.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts bytes without the newline, and what follows the last newline is a line too: "ab\nabcd"
// gives 4, an empty text 0.
std::size_t longest_line(const std::string& text) {
  std::size_t longest = 0, start = 0;
  for (std::size_t at = text.find('\n'); ; at = text.find('\n', start)) {
    const std::size_t end = at == std::string::npos ? text.size() : at;
    longest = std::max(longest, end - start);
    if (at == std::string::npos) return longest;
    start = at + 1;
  }
}

// A whole calendar file begins with the calendar's start and ends with its end; one cut short, or
// something else altogether, does not.
bool whole_calendar(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  constexpr std::string_view kBegin = "BEGIN:VCALENDAR", kEnd = "END:VCALENDAR";
  // The two markers take 15 and 13 bytes, so fewer than 28 bytes between the outer blanks cannot
  // hold both. The test also keeps the second comparison below from starting before the text.
  if (first == std::string::npos || last + 1 < first + kBegin.size() + kEnd.size()) return false;
  return strncasecmp(text.c_str() + first, kBegin.data(), kBegin.size()) == 0 &&
         strncasecmp(text.c_str() + last + 1 - kEnd.size(), kEnd.data(), kEnd.size()) == 0;
}

// A file's VCALENDAR, or why there is none.
struct Loaded {
  Component calendar;
  std::optional<Unreadable> unreadable;
};

// A file's text, or why it is not read: it cannot be opened, is too large, or is plainly damaged.
std::variant<std::string, Unreadable> file_text(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return Unreadable::unopenable;
  if (size > kLargestFile) return Unreadable::too_large;
  auto text = read_text(path);
  if (!text) return Unreadable::unopenable;
  // The file may have grown between the size check and the read, so the text itself is measured as
  // well. Exactly 4,194,304 bytes still pass.
  if (text->size() > kLargestFile || longest_line(*text) > kLongestLine) return Unreadable::too_large;
  // The reader would take a NUL for the end of the text and quietly drop what follows.
  if (!whole_calendar(*text) || text->find('\0') != std::string::npos) return Unreadable::damaged;
  return std::move(*text);
}

Loaded parse(const std::string& text) {
  Component root(icalparser_parse_string(text.c_str()));
  if (!root) return {nullptr, Unreadable::damaged};
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) return {std::move(root), std::nullopt};
  // Several top-level components come wrapped; take the first calendar.
  icalcomponent* inner = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
  if (inner == nullptr) return {nullptr, Unreadable::damaged};
  // Detach first: root frees its whole subtree on return and would take the calendar with it.
  icalcomponent_remove_component(root.get(), inner);
  return {Component(inner), std::nullopt};
}

// Parsed files kept for reuse hold at most this much text between them (a parsed file takes about
// ten times its text in memory); the least recently used go first.
constexpr std::uintmax_t kMostTextKept = 2 * kLargestFile;

std::string serialise(icalcomponent* calendar) {
  // The _r form hands over a heap string that the caller frees, hence the copy and the free.
  char* text = icalcomponent_as_ical_string_r(calendar);
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

// Gives the .ics files sorted by path, because a folder lists its entries in no fixed order and
// lookups take the first match. A missing folder gives an empty list. The temporary files of
// write() end in ".tmp-" and the process id, so they are not picked up.
std::vector<fs::path> calendar_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".ics" && it->is_regular_file(error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string new_identifier() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
    for (auto& byte : bytes) byte = static_cast<unsigned char>(std::rand());
  }
  // Marks the bytes as a random UUID, version 4: the high half of byte 6 becomes 4 and the top two
  // bits of byte 8 become 10. So 0xAB turns into 0x4B in the first and 0xFF into 0xBF in the
  // second.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  // 32 digits, 4 hyphens and the closing NUL make 37.
  char out[37];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

// A snapshot of a component's children of one kind. libical keeps one walking position per
// component, so walks that nest must not share it.
std::vector<icalcomponent*> items(icalcomponent* parent, icalcomponent_kind kind) {
  // The pointers still belong to the parent. Children may be added or removed while a caller goes
  // through the list, but the entry of a freed child must not be used again.
  std::vector<icalcomponent*> out;
  for (icalcomponent* c = icalcomponent_get_first_component(parent, kind); c != nullptr;
       c = icalcomponent_get_next_component(parent, kind)) {
    out.push_back(c);
  }
  return out;
}

// ---- properties ----------------------------------------------------------------------------

std::optional<std::string> x_property(icalcomponent* component, const char* name) {
  // The first match wins, and names compare without regard to case, as iCalendar asks. A property
  // without a value gives an empty string, which callers can tell from the nullopt for no
  // property.
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* x_name = icalproperty_get_x_name(p);
    if (x_name != nullptr && strcasecmp(x_name, name) == 0) {
      const char* value = icalproperty_get_x(p);
      return value ? std::string(value) : std::string();
    }
  }
  return std::nullopt;
}

// The reader of iCalendar trims blanks around a text value and drops carriage returns, so a SUMMARY
// or DESCRIPTION that begins or ends with blanks or holds a carriage return is also kept whole, hex-encoded, in a companion X-VANTLE-EXACT-
// property; it counts only while it still matches the value (another program may have edited it).
const char* exact_name(icalproperty_kind kind) {
  // Every kind but SUMMARY gets the DESCRIPTION name, so this is to be asked about those two
  // alone, as text_property() and set_text() do.
  return kind == ICAL_SUMMARY_PROPERTY ? "X-VANTLE-EXACT-SUMMARY" : "X-VANTLE-EXACT-DESCRIPTION";
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A text as the iCalendar reader gives it back: carriage returns dropped, blanks around it trimmed.
std::string as_read_back(const std::string& text) {
  // Carriage returns go before the trimming: " a\r\n b \n" becomes "a\n b". set_text() uses the
  // result to see whether a text would survive the file unaided, text_property() to see whether
  // two texts mean the same.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return trimmed(out);
}

std::string to_hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a signed char above 0x7F would give a negative index. The bytes C3
  // A9 come out as "C3A9".
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::string> from_hex(const std::string& text) {
  // Accepts just what to_hex() writes, pairs of digits with capital letters. Anything else gives
  // nullopt, and text_property() falls back to the plain value.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

std::optional<std::string> text_property(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(component, kind);
  if (p == nullptr) return std::nullopt;
  const char* value = nullptr;
  if (kind == ICAL_SUMMARY_PROPERTY) value = icalproperty_get_summary(p);
  if (kind == ICAL_DESCRIPTION_PROPERTY) value = icalproperty_get_description(p);
  if (kind == ICAL_LOCATION_PROPERTY) value = icalproperty_get_location(p);
  if (kind == ICAL_URL_PROPERTY) value = icalproperty_get_url(p);
  if (value == nullptr) return std::nullopt;
  if (kind == ICAL_SUMMARY_PROPERTY || kind == ICAL_DESCRIPTION_PROPERTY) {
    if (auto exact = x_property(component, exact_name(kind))) {
      // With " n " in the companion and "n" in the property, both reduce to "n" and " n " is
      // returned. Had another program changed the property to "m", the companion would be stale
      // and "m" would be returned.
      if (auto whole = from_hex(*exact); whole && as_read_back(*whole) == as_read_back(value)) return whole;
    }
  }
  return std::string(value);
}

void remove_all(icalcomponent* component, icalproperty_kind kind) {
  // Starts from the first property each time, since removing one upsets a walk in progress.
  // Removal only detaches, so the property has to be freed too.
  while (icalproperty* p = icalcomponent_get_first_property(component, kind)) {
    icalcomponent_remove_property(component, p);
    icalproperty_free(p);
  }
}

void remove_x(icalcomponent* component, const char* name) {
  // Collects first and frees afterwards, so the walk does not step on from a freed property.
  std::vector<icalproperty*> gone;
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* x_name = icalproperty_get_x_name(p);
    if (x_name != nullptr && strcasecmp(x_name, name) == 0) gone.push_back(p);
  }
  for (icalproperty* p : gone) {
    icalcomponent_remove_property(component, p);
    icalproperty_free(p);
  }
}

void set_text(icalcomponent* component, icalproperty_kind kind, const std::optional<std::string>& value) {
  // The old value and its companion go together, so no companion outlives the text it belongs to.
  // A missing and an empty value come to the same: neither property is written.
  remove_all(component, kind);
  remove_x(component, exact_name(kind));
  if (!value || value->empty()) return;
  // "Rent" is written alone, while "Rent " would lose its blank on reading and also gets the
  // companion 52656E7420.
  if (as_read_back(*value) != *value) {
    icalproperty* exact = icalproperty_new_x(to_hex(*value).c_str());
    icalproperty_set_x_name(exact, exact_name(kind));
    icalcomponent_add_property(component, exact);
  }
  if (kind == ICAL_SUMMARY_PROPERTY) icalcomponent_add_property(component, icalproperty_new_summary(value->c_str()));
  if (kind == ICAL_DESCRIPTION_PROPERTY) {
    icalcomponent_add_property(component, icalproperty_new_description(value->c_str()));
  }
}

std::optional<Colour> parse_colour(const std::string& text) {
  // Takes #RRGGBB or #RRGGBBAA and leaves the last pair of the longer form unread. "#FF8000" gives
  // 1, about 0.502 and 0.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  unsigned parts[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const std::string pair = text.substr(1 + 2 * i, 2);
    parts[i] = static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16));
    // strtoul would also take a sign or a blank, as in "+8" or " 8", so the first character must
    // itself be a digit and both must have been used.
    if (end != pair.c_str() + 2 || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return std::nullopt;
  }
  return Colour{parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0};
}

// ---- times ---------------------------------------------------------------------------------

icaltimezone* utc() { return icaltimezone_get_utc_timezone(); }

// Gives milliseconds since 1970 for three kinds of time: a date counts from local midnight, a time
// with a zone is converted through it, and a floating time is read in the process's own zone. A
// null or invalid time gives nullopt. libical counts whole seconds, hence the factor of 1000.
std::optional<Millis> instant_of(icaltimetype time) {
  if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
  if (time.is_date) return local_midnight(time.year, time.month, time.day);
  if (time.zone != nullptr) {
    return static_cast<Millis>(icaltime_as_timet_with_zone(time, const_cast<icaltimezone*>(time.zone))) * 1000;
  }
  std::tm fields{};  // floating: the user's own zone
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  // -1 leaves it to mktime to find out whether summer time applies; 0 would put summer times an
  // hour off where clocks change.
  fields.tm_isdst = -1;
  return static_cast<Millis>(std::mktime(&fields)) * 1000;
}

std::optional<icaltimetype> time_of(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(component, kind);
  if (p == nullptr) return std::nullopt;
  // Passing the component lets libical look up a TZID among the zones its calendar defines.
  return icalproperty_get_datetime_with_component(p, component);
}

std::optional<Millis> instant_property(icalcomponent* component, icalproperty_kind kind) {
  auto time = time_of(component, kind);
  return time ? instant_of(*time) : std::nullopt;
}

icaltimetype utc_time(Millis instant) {
  // Fractions of a second are dropped. floor rounds down before 1970 as well: -1500 ms gives
  // second -2, where a plain cast would give -1.
  return icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(instant / 1000)), 0, utc());
}

icaltimetype date_time(int year, int month, int day) {
  // The null date comes with is_date set, so the result is a whole day without a time.
  icaltimetype date = icaltime_null_date();
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

icaltimetype local_date(Millis instant) {
  const DueParts parts = due_parts(instant, false);
  return date_time(parts.year, parts.month, parts.day);
}

// Instants the store can hold: the years 1 to 9999.
bool storable(Millis instant) { return instant >= -62135596800000.0 && instant < 253402300800000.0; }

// ---- reminders -----------------------------------------------------------------------------

std::optional<DueParts> due_of(icalcomponent* todo) {
  icalproperty* p = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
  if (p == nullptr) return std::nullopt;
  icaltimetype time = icalproperty_get_datetime_with_component(p, todo);
  if (icaltime_is_null_time(time)) return std::nullopt;
  // An empty hour marks a due day without a time, and apply() goes by it to write a plain date
  // again.
  DueParts parts{time.year, time.month, time.day, std::nullopt, std::nullopt, std::nullopt, ""};
  if (time.is_date) return parts;
  if (time.zone != nullptr && time.zone != utc()) {
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    if (name != nullptr && icaltimezone_get_builtin_timezone(name) != nullptr) {
      parts.zone = name;
    } else {  // a zone only this file defines: pin the instant in UTC
      // 01:00 in a zone two hours ahead of UTC is 23:00 on the day before, so the date is taken
      // again after the conversion along with the time.
      time = icaltime_convert_to_zone(time, utc());
      parts = DueParts{time.year, time.month, time.day, std::nullopt, std::nullopt, std::nullopt, "UTC"};
    }
  } else if (time.zone == utc()) {
    parts.zone = "UTC";
  }
  // Comes after the conversion above, so that hour, minute and second belong to the same zone as
  // the date. A floating time arrives here with its zone still empty.
  parts.hour = time.hour;
  parts.minute = time.minute;
  parts.second = time.second;
  return parts;
}

bool same_due(const std::optional<DueParts>& a, const std::optional<DueParts>& b) {
  if (!a || !b) return !a && !b;
  // Hours compare as optionals, so a due day differs from a due at midnight, while a missing
  // minute or second equals 0. Zones compare by name: the same instant under two names counts as a
  // change.
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute.value_or(0) == b->minute.value_or(0) && a->second.value_or(0) == b->second.value_or(0) &&
         a->zone == b->zone;
}

bool is_completed(icalcomponent* todo) {
  // Either sign is enough, so reopening a reminder has to clear both; a COMPLETED left behind
  // would keep it done.
  return icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED ||
         icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
}

// Absolute alarm time of a VALARM, or nullopt for a relative one.
std::optional<Millis> alarm_time(icalcomponent* alarm) {
  icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
  if (trigger == nullptr) return std::nullopt;
  icaltriggertype value = icalproperty_get_trigger(trigger);
  // A relative trigger holds a duration and leaves the time null.
  if (icaltime_is_null_time(value.time)) return std::nullopt;
  // iCalendar wants absolute triggers in UTC, so one without a zone is read that way and not as
  // local time, which instant_of() would make of it.
  if (value.time.zone == nullptr && !value.time.is_date) value.time.zone = utc();
  return instant_of(value.time);
}

Reminder reminder_of(icalcomponent* todo, const std::string& list_id) {
  Reminder reminder;
  const char* uid = icalcomponent_get_uid(todo);
  reminder.id = uid ? uid : "";
  reminder.list_id = list_id;
  reminder.title = text_property(todo, ICAL_SUMMARY_PROPERTY).value_or("");
  reminder.notes = text_property(todo, ICAL_DESCRIPTION_PROPERTY);
  reminder.completed = is_completed(todo);
  // A reminder marked done by its STATUS alone stays completed with no time.
  if (reminder.completed) reminder.completed_at = instant_property(todo, ICAL_COMPLETED_PROPERTY);
  reminder.due = due_of(todo);
  reminder.modified_at = instant_property(todo, ICAL_LASTMODIFIED_PROPERTY);
  if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
    // iCalendar priorities run from 0, meaning none, to 9; a value such as 12 becomes 9.
    reminder.priority = std::clamp(icalproperty_get_priority(p), 0, 9);
  }
  // A relative alarm adds an empty entry, so the list is as long as the number of alarms. apply()
  // passes over such entries.
  for (icalcomponent* alarm : items(todo, ICAL_VALARM_COMPONENT)) {
    reminder.alarms.push_back(alarm_time(alarm));
  }
  return reminder;
}

// Finds a component by UID; the result still belongs to the calendar. Without a recurrence it
// gives the one that has no RECURRENCE-ID, a single event or the series itself, because an empty
// optional equals an empty one. With an instant it gives the override for the occurrence that
// began then. any_recurrence takes the first component with the UID, whichever it is.
icalcomponent* find_item(icalcomponent* calendar, icalcomponent_kind kind, const std::string& uid,
                         std::optional<Millis> recurrence = std::nullopt, bool any_recurrence = false) {
  for (icalcomponent* item : items(calendar, kind)) {
    const char* item_uid = icalcomponent_get_uid(item);
    if (item_uid == nullptr || uid != item_uid) continue;
    if (any_recurrence) return item;
    auto recurrence_id = instant_property(item, ICAL_RECURRENCEID_PROPERTY);
    if (recurrence_id == recurrence) return item;
  }
  return nullptr;
}

// Edits the VTODO in place, so properties not handled here stay as another program wrote them.
// save() uses it for new and existing reminders alike.
void apply(const Reminder& reminder, icalcomponent* todo, Millis now) {
  set_text(todo, ICAL_SUMMARY_PROPERTY, reminder.title);
  set_text(todo, ICAL_DESCRIPTION_PROPERTY, reminder.notes);

  // An unchanged due stays as the file has it. New times are written in UTC, so rewriting each
  // time would drop a zone such as Europe/Paris when just the title changed.
  if (!same_due(due_of(todo), reminder.due)) {
    remove_all(todo, ICAL_DUE_PROPERTY);
    if (reminder.due) {
      if (!reminder.due->hour) {
        icalcomponent_add_property(todo, icalproperty_new_due(date_time(reminder.due->year, reminder.due->month,
                                                                        reminder.due->day)));
      } else if (auto when = due(reminder.due)) {
        icalcomponent_add_property(todo, icalproperty_new_due(utc_time(when->instant)));
      }
    }
  }

  // Acts on a change of state alone, so a reminder that was already done keeps its first
  // completion time through later edits.
  if (reminder.completed != is_completed(todo)) {
    remove_all(todo, ICAL_STATUS_PROPERTY);
    remove_all(todo, ICAL_COMPLETED_PROPERTY);
    remove_all(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    if (reminder.completed) {
      icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
      icalcomponent_add_property(todo, icalproperty_new_completed(utc_time(reminder.completed_at.value_or(now))));
      icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
    } else {
      icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
  }

  // Priority 0 is stored as no property at all, which reads back as none.
  remove_all(todo, ICAL_PRIORITY_PROPERTY);
  if (reminder.priority > 0) icalcomponent_add_property(todo, icalproperty_new_priority(reminder.priority));

  // Absolute alarms follow the reminder's list of times; relative ones are never touched.
  std::multiset<long long> wanted;
  // Whole seconds are what the file can hold, so a wanted alarm at 1797411600250 matches the
  // stored second 1797411600. The multiset keeps two alarms at the same second as two.
  for (const auto& at : reminder.alarms) {
    if (at) wanted.insert(static_cast<long long>(std::floor(*at / 1000)));
  }
  std::vector<icalcomponent*> dropped;
  for (icalcomponent* alarm : items(todo, ICAL_VALARM_COMPONENT)) {
    auto at = alarm_time(alarm);
    if (!at) continue;
    // Each alarm in the file uses up one wanted time. With 10 and 20 in the file and 20 and 30
    // wanted, 10 is dropped, 20 stays with its own settings, and 30 is left over for the loop that
    // adds alarms.
    auto kept = wanted.find(static_cast<long long>(std::floor(*at / 1000)));
    if (kept != wanted.end()) {
      wanted.erase(kept);
    } else {
      dropped.push_back(alarm);
    }
  }
  // Dropped alarms are detached before they are freed, or the reminder would still point to them.
  for (icalcomponent* alarm : dropped) {
    icalcomponent_remove_component(todo, alarm);
    icalcomponent_free(alarm);
  }
  for (long long seconds : wanted) {
    icaltriggertype trigger{};
    trigger.time = utc_time(static_cast<Millis>(seconds) * 1000);
    trigger.duration = icaldurationtype_null_duration();
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description(reminder.title.c_str()));
    icalproperty* when = icalproperty_new_trigger(trigger);
    // TRIGGER is a duration unless it says otherwise, so a fixed time needs VALUE=DATE-TIME.
    icalproperty_add_parameter(when, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(alarm, when);
    icalcomponent_add_component(todo, alarm);
  }

  remove_all(todo, ICAL_LASTMODIFIED_PROPERTY);
  remove_all(todo, ICAL_DTSTAMP_PROPERTY);
  // A modified_at carried by the reminder decides both stamps; the clock serves when it is empty.
  const Millis stamp = reminder.modified_at.value_or(now);
  icalcomponent_add_property(todo, icalproperty_new_lastmodified(utc_time(stamp)));
  icalcomponent_add_property(todo, icalproperty_new_dtstamp(utc_time(stamp)));
}

// ---- events --------------------------------------------------------------------------------

struct Span {
  Millis start = 0, end = 0;
  bool all_day = false;
  int days = 0;  // an all-day event's length in days
};

std::optional<Span> span_of(icalcomponent* item) {
  auto start_time = time_of(item, ICAL_DTSTART_PROPERTY);
  if (!start_time) return std::nullopt;
  auto start = instant_of(*start_time);
  if (!start) return std::nullopt;
  // The end begins equal to the start and stays so for a timed event with neither DTEND nor
  // DURATION.
  Span span{*start, *start, static_cast<bool>(start_time->is_date), 0};
  if (auto end_time = time_of(item, ICAL_DTEND_PROPERTY)) {
    if (span.all_day && end_time->is_date) {
      // Counts days between local midnights, and the rounding absorbs clock changes: two days that
      // lose an hour are 47 hours, or 1.96 days, and give 2. DTEND is the day after the last, so
      // 16 to 18 December is 2 days.
      span.days = static_cast<int>(std::lround((local_midnight(end_time->year, end_time->month, end_time->day) -
                                                *start) / 86'400'000.0));
    }
    span.end = instant_of(*end_time).value_or(*start);
  } else if (icalproperty* duration = icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY)) {
    icaldurationtype length = icalproperty_get_duration(duration);
    if (span.all_day) {
      span.days = static_cast<int>(icaldurationtype_as_int(length) / 86'400);
      span.end = add_days(*start, span.days);
    } else {
      span.end = *start + static_cast<Millis>(icaldurationtype_as_int(length)) * 1000;
    }
  } else if (span.all_day) {
    // An all-day event that names no end lasts one day, as iCalendar has it.
    span.days = 1;
    span.end = add_days(*start, 1);
  }
  // A DTEND equal to DTSTART gives 0 days, but each_occurrence() and save() build ends from this
  // count, so it is at least 1.
  if (span.all_day && span.days < 1) span.days = 1;
  return span;
}

// Takes the times from the span and not from the item, so event() can pass the series together
// with the span of one occurrence. The occurrence field is filled here for overrides; for a series
// the callers set it.
Event event_of(icalcomponent* item, const std::string& calendar_id, const Span& span) {
  Event event;
  const char* uid = icalcomponent_get_uid(item);
  event.id = uid ? uid : "";
  event.calendar_id = calendar_id;
  event.title = text_property(item, ICAL_SUMMARY_PROPERTY).value_or("");
  event.notes = text_property(item, ICAL_DESCRIPTION_PROPERTY);
  event.location = text_property(item, ICAL_LOCATION_PROPERTY);
  event.url = text_property(item, ICAL_URL_PROPERTY);
  event.start = span.start;
  event.end = span.end;
  event.all_day = span.all_day;
  event.occurrence = instant_property(item, ICAL_RECURRENCEID_PROPERTY);
  return event;
}

// An override is a single event even if it still carries a rule, so it is not unrolled a second
// time.
bool repeats(icalcomponent* item) {
  return icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY) != nullptr &&
         icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY) == nullptr;
}

// Starts the series leaves out: its EXDATEs and the occurrences that an override replaces.
std::set<Millis> exclusions(icalcomponent* calendar, icalcomponent* master) {
  // Holds exact instants, so an EXDATE counts when it falls on the very start of an occurrence. If
  // a daily series at 09:00 has an EXDATE on the 17th and an override for the 18th, both starts
  // are in the set; the override is then listed as an item of its own.
  std::set<Millis> out;
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    if (auto at = instant_of(icalproperty_get_datetime_with_component(p, master))) out.insert(*at);
  }
  const char* uid = icalcomponent_get_uid(master);
  for (icalcomponent* item : items(calendar, ICAL_VEVENT_COMPONENT)) {
    const char* item_uid = icalcomponent_get_uid(item);
    if (item == master || uid == nullptr || item_uid == nullptr || std::strcmp(uid, item_uid) != 0) continue;
    if (auto at = instant_property(item, ICAL_RECURRENCEID_PROPERTY)) out.insert(*at);
  }
  return out;
}

// A time of the same kind as `like` (a date, a time in its zone, or a floating time) at an instant.
icaltimetype time_like(const icaltimetype& like, Millis instant) {
  const auto seconds = static_cast<time_t>(std::floor(instant / 1000));
  // Keeping the form of DTSTART keeps the walk on the same footing: a date for an all-day series,
  // wall-clock time in its zone for a timed one.
  if (like.is_date) return local_date(instant);
  if (like.zone != nullptr) return icaltime_from_timet_with_zone(seconds, 0, const_cast<icaltimezone*>(like.zone));
  std::tm fields{};  // floating: the user's own zone, as instant_of reads it
  localtime_r(&seconds, &fields);
  icaltimetype out = icaltime_null_time();
  out.year = fields.tm_year + 1900;
  out.month = fields.tm_mon + 1;
  out.day = fields.tm_mday;
  out.hour = fields.tm_hour;
  out.minute = fields.tm_min;
  out.second = fields.tm_sec;
  return out;
}

// Calls `visit` with each occurrence's span in order until it answers false, or the walk has taken
// its most steps. With `from`, the walk may begin at the first occurrence that can still reach
// `from` rather than at the series' start, so a long series costs the same in any year.
template <typename Visit>
void each_occurrence(icalcomponent* master, const Span& first, Visit visit, std::optional<Millis> from = std::nullopt) {
  // Follows the first RRULE of the series; without a start or a rule there is nothing to visit.
  auto start_time = time_of(master, ICAL_DTSTART_PROPERTY);
  icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
  if (!start_time || rule == nullptr) return;
  const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
  icalrecur_iterator* it = icalrecur_iterator_new(recurrence, *start_time);
  if (it == nullptr) return;
  const Millis length = first.end - first.start;
  // A day's slack either side covers zone shifts and all-day lengths; the visitor skips the rest.
  if (from && recurrence.count == 0 && *from - length - 86'400'000 > first.start) {
    // A rule with a COUNT is walked from its beginning, since earlier occurrences use up the
    // count. For a one-hour meeting and a `from` of 16 December 09:00, the walk begins at 15
    // December 08:00.
    icalrecur_iterator_set_start(it, time_like(*start_time, *from - length - 86'400'000));
  }
  // Every way out of the loop is a break, so the iterator is freed below.
  for (int n = 0; n < kMostSteps; ++n) {
    icaltimetype next = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(next)) break;
    auto start = instant_of(next);
    if (!start) break;
    // An all-day end is counted in calendar days, because a day with a clock change does not have
    // 24 hours.
    Span span{*start, first.all_day ? add_days(*start, first.days) : *start + length, first.all_day, first.days};
    if (!visit(span)) break;
  }
  icalrecur_iterator_free(it);
}

}  // namespace

// ---- settings ------------------------------------------------------------------------------

StoreSettings StoreSettings::from_environment() {
  StoreSettings settings;
  // An empty variable counts as unset.
  if (const char* folder = std::getenv("VANTLE_EVENT_STORE"); folder != nullptr && *folder != '\0') {
    settings.folder = folder;
  } else {
    fs::path data;
    // The XDG rules ask for an absolute path, so a relative one is passed over in favour of the
    // home folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
      data = xdg;
    } else {
      const char* home = std::getenv("HOME");
      data = fs::path(home != nullptr ? home : ".") / ".local" / "share";
    }
    settings.folder = data / "com.vantle.desktop" / "event-store";
  }
  // Just "deny" and "wait" are acted on; other words leave the default as it is.
  if (const char* answer = std::getenv("VANTLE_ACCESS_UNDECIDED")) {
    if (std::strcmp(answer, "deny") == 0) settings.undecided = Undecided::deny;
    if (std::strcmp(answer, "wait") == 0) settings.undecided = Undecided::wait;
  }
  return settings;
}

// ---- the store -----------------------------------------------------------------------------

struct IcalFileStore::Parsed {
  std::string text;  // what the file held when it was parsed; "" for a file not read
  Loaded loaded;
  // The number of the last read that asked for this file; the smallest is the first to go.
  std::uint64_t used = 0;
};

IcalFileStore::IcalFileStore(StoreSettings settings, std::function<Millis()> now, std::function<void()> before_commit)
    : settings_(std::move(settings)), now_(std::move(now)), before_commit_(std::move(before_commit)) {
  // Keeps libical from aborting the process on bad input, so that parse() can answer with a
  // reason. The setting holds for the whole process.
  icalerror_set_errors_are_fatal(0);
}

IcalFileStore::~IcalFileStore() = default;

// What it gives stays valid until the next read.
const IcalFileStore::Parsed& IcalFileStore::read(const fs::path& path) {
  // The text is read from disk on every call and compared, which notices a change even when the
  // size and timestamps are the same. What is saved is the parsing.
  auto text = file_text(path);
  auto& kept = parsed_[path];
  if (auto* unreadable = std::get_if<Unreadable>(&text)) {
    // The empty text differs from any that passes file_text(), so the file is parsed as soon as it
    // is readable again.
    kept = std::make_unique<Parsed>(Parsed{"", Loaded{nullptr, *unreadable}});
  } else if (!kept || kept->text != std::get<std::string>(text)) {
    // Read for the first time, or changed since (by another helper or another program).
    std::string& fresh = std::get<std::string>(text);
    Loaded loaded = parse(fresh);
    // A text that does not parse is kept with its reason too, and is not tried again until it
    // changes.
    kept = std::make_unique<Parsed>(Parsed{std::move(fresh), std::move(loaded)});
  }
  kept->used = ++reads_;
  std::uintmax_t held = 0;
  for (const auto& [_, parsed] : parsed_) held += parsed->text.size();
  // With two files of 3 MB held, a third makes 9 MB, over the limit of 8, so the one read longest
  // ago goes and 6 MB stay. The file just read is exempt, because the caller is about to get a
  // reference to it.
  while (held > kMostTextKept) {
    auto oldest = parsed_.end();
    for (auto it = parsed_.begin(); it != parsed_.end(); ++it) {
      if (it->first != path && (oldest == parsed_.end() || it->second->used < oldest->second->used)) oldest = it;
    }
    if (oldest == parsed_.end()) break;
    held -= oldest->second->text.size();
    parsed_.erase(oldest);
  }
  return *kept;
}

// Hands over the entry and takes it out of the kept files, because the caller edits the tree in
// place. Were it kept, a failed write would leave a changed tree beside a text that still matches
// the disk. The next read() parses the file anew.
std::unique_ptr<IcalFileStore::Parsed> IcalFileStore::read_to_change(const fs::path& path) {
  read(path);
  auto taken = parsed_.extract(path);
  return std::move(taken.mapped());
}

fs::path IcalFileStore::kind_folder(Kind kind) const {
  return settings_.folder / (kind == Kind::reminders ? "reminders" : "calendars");
}

// Gives nullopt on success and otherwise the reason. The text goes into a temporary file in the
// same folder, which is then renamed over the target, so a reader that takes no lock meets either
// the old file or the whole new one.
StoreError IcalFileStore::write(const fs::path& path, const std::string& text) {
  // A file past the size the store reads would lock its own list out: refuse the change instead.
  if (text.size() > kLargestFile) return "its file would grow past 4 MB.";
  const fs::path temporary =
      path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()));
  // A new file is the user's alone; one there already keeps the mode it has.
  mode_t mode = 0600;
  struct stat existing{};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    // A write may take just part of the text; the loop goes on from where it stopped, and an
    // interrupted call is repeated.
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string error = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(temporary.c_str());
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the calendar's name on
  // an incomplete file. close is checked because some file systems report a failed write there.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  // The hook runs when the new file is complete and the old one still stands under its name.
  if (before_commit_) before_commit_();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename is a change to the folder, which needs a sync of its own to outlast a power cut.
  // Its result is not reported, since the new file is already in place.
  if (int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

namespace {

// A missing entry, one that is not a string and an unknown word all count as not decided.
// "granted" and "full" mean the same.
SystemAccess access_from(const nlohmann::json& file, Kind kind) {
  const char* name = kind == Kind::reminders ? "reminders" : "calendar";
  if (!file.is_object() || !file.contains(name) || !file[name].is_string()) return SystemAccess::not_determined;
  const auto value = file[name].get<std::string>();
  if (value == "granted" || value == "full") return SystemAccess::full;
  if (value == "write-only") return SystemAccess::write_only;
  if (value == "restricted") return SystemAccess::restricted;
  if (value == "denied") return SystemAccess::denied;
  return SystemAccess::not_determined;
}

// Gives an object in every case, empty when the file is missing or holds something else, so
// callers can look up, set and erase names without further checks.
nlohmann::json read_access_file(const fs::path& folder) {
  auto text = read_text(folder / "access.json");
  if (!text) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

}  // namespace

// Reads the file on every call, so a decision written by another process shows at once; the wait
// in request_access() depends on that.
SystemAccess IcalFileStore::access(Kind kind) { return access_from(read_access_file(settings_.folder), kind); }

SystemAccess IcalFileStore::request_access(Kind kind) {
  if (access(kind) != SystemAccess::not_determined) return access(kind);
  // Waits before the lock is taken, so that another helper can take it meanwhile. The poll watches
  // nothing and just sleeps for 200 ms.
  if (settings_.undecided == StoreSettings::Undecided::wait) {
    // Like a system prompt: the run waits, without a limit, until someone decides.
    while (access(kind) == SystemAccess::not_determined) ::poll(nullptr, 0, 200);
    return access(kind);
  }
  FolderLock lock(settings_.folder);
  auto file = read_access_file(settings_.folder);
  // Looked up once more under the lock: another helper may have decided since the first check, and
  // its answer then stands.
  if (access_from(file, kind) == SystemAccess::not_determined) {
    file[kind == Kind::reminders ? "reminders" : "calendar"] =
        settings_.undecided == StoreSettings::Undecided::grant ? "granted" : "denied";
    write(settings_.folder / "access.json", file.dump(2) + "\n");
  }
  return access_from(file, kind);
}

void IcalFileStore::forget_access(Kind kind) {
  FolderLock lock(settings_.folder);
  auto file = read_access_file(settings_.folder);
  const char* name = kind == Kind::reminders ? "reminders" : "calendar";
  // With nothing stored there is nothing to write. Otherwise the object goes back whole, and the
  // other kind keeps its decision.
  if (!file.contains(name)) return;
  file.erase(name);
  write(settings_.folder / "access.json", file.dump(2) + "\n");
}

std::optional<std::string> IcalFileStore::access_file() {
  std::error_code error;
  const fs::path folder = fs::absolute(settings_.folder, error);
  return (error ? settings_.folder : folder) / "access.json";
}

std::vector<Collection> IcalFileStore::collections(Kind kind) {
  std::vector<Collection> out;
  const fs::path folder = kind_folder(kind);
  // A change replaces the file by a rename, which needs leave to write in the folder, so the
  // folder and the file are both tested. The leading :: picks the system call over the member of
  // the same name.
  const bool folder_writable = ::access(folder.c_str(), W_OK) == 0;
  for (const auto& path : calendar_files(folder)) {
    Collection collection;
    // The file name without ".ics" is the id, and the save methods turn it back into the path. It
    // is also the title until the calendar gives one.
    collection.id = path.stem().string();
    collection.title = collection.id;
    const Parsed& parsed = read(path);
    icalcomponent* calendar = parsed.loaded.calendar.get();
    // A file that cannot be read is still listed, with its reason and not writable.
    collection.unreadable = parsed.loaded.unreadable;
    collection.writable = calendar != nullptr && folder_writable && ::access(path.c_str(), W_OK) == 0;
    if (calendar) {
      if (auto name = x_property(calendar, "X-WR-CALNAME"); name && !name->empty()) collection.title = *name;
      if (icalproperty* colour = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY)) {
        if (const char* value = icalproperty_get_color(colour)) collection.colour = parse_colour(value);
      }
      // COLOR often holds a colour name, which parse_colour() turns down, so the Apple property
      // gets its turn then as well.
      if (!collection.colour) {
        if (auto apple = x_property(calendar, "X-APPLE-CALENDAR-COLOR")) collection.colour = parse_colour(*apple);
      }
      collection.account = x_property(calendar, "X-VANTLE-ACCOUNT").value_or("");
      // The mark can take the right to write away but not grant it.
      if (auto read_only = x_property(calendar, "X-VANTLE-READ-ONLY"); read_only && strcasecmp(read_only->c_str(), "TRUE") == 0) {
        collection.writable = false;
      }
    }
    out.push_back(std::move(collection));
  }
  return out;
}

std::optional<std::vector<Reminder>> IcalFileStore::reminders(const std::string& list_id) {
  for (const auto& path : calendar_files(kind_folder(Kind::reminders))) {
    if (path.stem().string() != list_id) continue;
    icalcomponent* calendar = read(path).loaded.calendar.get();
    if (!calendar) return std::nullopt;  // a list file that cannot be read gives no answer
    std::vector<Reminder> out;
    for (icalcomponent* todo : items(calendar, ICAL_VTODO_COMPONENT)) {
      out.push_back(reminder_of(todo, list_id));
    }
    return out;
  }
  // An unknown list gives an empty answer, which callers can tell from the nullopt for a file that
  // could not be read.
  return std::vector<Reminder>{};
}

std::optional<Reminder> IcalFileStore::reminder(const std::string& id) {
  if (id.empty()) return std::nullopt;
  for (const auto& path : calendar_files(kind_folder(Kind::reminders))) {
    icalcomponent* calendar = read(path).loaded.calendar.get();
    // An unreadable list is passed over, so a reminder inside it counts as not found.
    if (!calendar) continue;
    if (icalcomponent* todo = find_item(calendar, ICAL_VTODO_COMPONENT, id, std::nullopt, true)) {
      return reminder_of(todo, path.stem().string());
    }
  }
  return std::nullopt;
}

StoreError IcalFileStore::save(Reminder& reminder) {
  const fs::path path = kind_folder(Kind::reminders) / (reminder.list_id + ".ics");
  // The path is used once a listed file has the same id, so saving a reminder does not create a
  // new list.
  for (const auto& list : collections(Kind::reminders)) {
    if (list.id != reminder.list_id) continue;
    if (!list.writable) return "The list is read-only.";
    if (auto due_at = due(reminder.due); due_at && !storable(due_at->instant)) {
      return "The due date lies outside the years 1 to 9999.";
    }
    FolderLock lock(settings_.folder);
    // Read again under the lock: another helper may have written.
    Component calendar = std::move(read_to_change(path)->loaded.calendar);
    if (!calendar) return "The list's file could not be read.";
    icalcomponent* todo = nullptr;
    if (reminder.id.empty()) {
      reminder.id = new_identifier();
      todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
      icalcomponent_set_uid(todo, reminder.id.c_str());
      icalcomponent_add_property(todo, icalproperty_new_created(utc_time(now_())));
      // From here the calendar owns the new component and frees it, also when the write fails.
      icalcomponent_add_component(calendar.get(), todo);
    } else {
      // Any component with the UID will do, the same choice that reminder() makes.
      todo = find_item(calendar.get(), ICAL_VTODO_COMPONENT, reminder.id, std::nullopt, true);
      if (todo == nullptr) return "The reminder is no longer in its list.";
    }
    apply(reminder, todo, now_());
    if (auto error = write(path, serialise(calendar.get()))) return error;
    reminder = reminder_of(todo, reminder.list_id);
    return std::nullopt;
  }
  return "The list is no longer there.";
}

std::vector<Event> IcalFileStore::events(Millis from, Millis to, const std::vector<std::string>& calendar_ids) {
  std::vector<Event> out;
  for (const auto& path : calendar_files(kind_folder(Kind::calendar))) {
    const std::string id = path.stem().string();
    if (std::find(calendar_ids.begin(), calendar_ids.end(), id) == calendar_ids.end()) continue;
    icalcomponent* calendar = read(path).loaded.calendar.get();
    if (!calendar) continue;
    for (icalcomponent* item : items(calendar, ICAL_VEVENT_COMPONENT)) {
      auto span = span_of(item);
      if (!span) continue;
      // Single events and overrides take this way. An override is judged by its own times, so an
      // occurrence moved into the range shows up even if it first lay outside.
      if (!repeats(item)) {
        if (overlaps(span->start, span->end, from, to)) out.push_back(event_of(item, id, *span));
        if (out.size() > kMostEventsInAnswer) return out;
        continue;
      }
      const auto skipped = exclusions(calendar, item);
      // The texts are read once for the series, and each occurrence is a copy with other times.
      const Event series = event_of(item, id, *span);
      int taken = 0;
      each_occurrence(
          item, *span,
          [&](const Span& occurrence) {
            // Occurrences come in order, so the first one at or past the end of the range finishes
            // the walk.
            if (occurrence.start >= to) return false;
            if (!skipped.count(occurrence.start) && overlaps(occurrence.start, occurrence.end, from, to)) {
              Event one = series;
              one.start = occurrence.start;
              one.end = occurrence.end;
              // The start given by the rule is the key by which save() and remove() find this
              // occurrence again.
              one.occurrence = occurrence.start;
              out.push_back(std::move(one));
              ++taken;
            }
            // One series carries at most its share of an answer; the answer as a whole stops one
            // past its most, so the caller can tell it was too full.
            return taken < kMostOccurrencesInAnswer && out.size() <= kMostEventsInAnswer;
          },
          from);
    }
    // Ends the outer loop too once a series has filled the answer; the inner return stopped just
    // that walk.
    if (out.size() > kMostEventsInAnswer) return out;
  }
  return out;
}

std::optional<Event> IcalFileStore::event(const std::string& id) {
  if (id.empty()) return std::nullopt;
  for (const auto& path : calendar_files(kind_folder(Kind::calendar))) {
    icalcomponent* calendar = read(path).loaded.calendar.get();
    if (!calendar) continue;
    const std::string calendar_id = path.stem().string();
    icalcomponent* item = find_item(calendar, ICAL_VEVENT_COMPONENT, id, std::nullopt, true);
    if (item == nullptr) continue;
    // Without a recurrence this finds the series itself, while the item above may be one of its
    // overrides.
    icalcomponent* master = find_item(calendar, ICAL_VEVENT_COMPONENT, id);
    // A single event answers as it stands, and so does an override whose series is not in the
    // file.
    if (master == nullptr || !repeats(master)) {
      auto span = span_of(item);
      if (span) return event_of(item, calendar_id, *span);
      continue;
    }
    auto span = span_of(master);
    if (!span) continue;
    // The series answers as its first occurrence, or as the override that replaced it.
    const auto skipped = exclusions(calendar, master);
    std::optional<Event> first;
    each_occurrence(master, *span, [&](const Span& occurrence) {
      // If the first meeting of a weekly series was moved, the walk's first start equals the
      // RECURRENCE-ID of the override, and the override answers with its new times.
      if (icalcomponent* replaced = find_item(calendar, ICAL_VEVENT_COMPONENT, id, occurrence.start)) {
        if (auto moved = span_of(replaced)) first = event_of(replaced, calendar_id, *moved);
        // An override without a usable start leaves `first` empty, and the walk goes on to the
        // next occurrence.
        return !first;
      }
      // Overrides were dealt with above, so what is skipped here are the EXDATEs.
      if (skipped.count(occurrence.start)) return true;
      first = event_of(master, calendar_id, occurrence);
      first->occurrence = occurrence.start;
      return false;
    });
    // Empty when the walk found no occurrence to answer with, for example because each one is
    // excluded.
    return first;
  }
  return std::nullopt;
}

StoreError IcalFileStore::save(Event& event) {
  const fs::path path = kind_folder(Kind::calendar) / (event.calendar_id + ".ics");
  bool known = false;
  for (const auto& calendar : collections(Kind::calendar)) {
    if (calendar.id != event.calendar_id) continue;
    known = true;
    if (!calendar.writable) return "The calendar is read-only.";
  }
  if (!known) return "The calendar is no longer there.";
  // Checked before the lock is taken and before an id is given out, so a refused event leaves file
  // and caller unchanged.
  if (!storable(event.start) || !storable(event.end)) return "The event lies outside the years 1 to 9999.";

  FolderLock lock(settings_.folder);
  Component calendar = std::move(read_to_change(path)->loaded.calendar);
  if (!calendar) return "The calendar's file could not be read.";
  const Millis now = now_();
  icalcomponent* item = nullptr;
  if (event.id.empty()) {
    event.id = new_identifier();
    item = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_set_uid(item, event.id.c_str());
    icalcomponent_add_property(item, icalproperty_new_created(utc_time(now)));
    icalcomponent_add_component(calendar.get(), item);
  } else {
    // Without an occurrence this finds the single event or the whole series; with one, the
    // override made by an earlier change.
    item = find_item(calendar.get(), ICAL_VEVENT_COMPONENT, event.id, event.occurrence);
    if (item == nullptr && event.occurrence) {
      // The first change to one occurrence of a series: detach it as an override.
      icalcomponent* master = find_item(calendar.get(), ICAL_VEVENT_COMPONENT, event.id);
      auto first = master ? span_of(master) : std::nullopt;
      if (master == nullptr || !first) return "The event is no longer in its calendar.";
      // The copy keeps the UID, which ties it to the series, and the title, notes, place and other
      // properties. Rule and times are stripped because an override happens once, at its own time.
      item = icalcomponent_new_clone(master);
      for (auto kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY,
                        ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY}) {
        remove_all(item, kind);
      }
      const Millis at = *event.occurrence;
      if (first->all_day) {
        // RECURRENCE-ID names the start given by the rule, and from now on exclusions() leaves
        // that start out of the series. It stays as it is when the event moves; DTSTART and DTEND
        // change.
        icalcomponent_add_property(item, icalproperty_new_recurrenceid(local_date(at)));
        icalcomponent_add_property(item, icalproperty_new_dtstart(local_date(at)));
        icalcomponent_add_property(item, icalproperty_new_dtend(local_date(add_days(at, first->days))));
      } else {
        icalcomponent_add_property(item, icalproperty_new_recurrenceid(utc_time(at)));
        icalcomponent_add_property(item, icalproperty_new_dtstart(utc_time(at)));
        // The override starts out with the length of the series' first occurrence, so the
        // comparison below sees a change just where the caller asked for one.
        icalcomponent_add_property(item, icalproperty_new_dtend(utc_time(at + (first->end - first->start))));
      }
      icalcomponent_add_component(calendar.get(), item);
    }
    if (item == nullptr) return "The event is no longer in its calendar.";
  }

  set_text(item, ICAL_SUMMARY_PROPERTY, event.title);
  set_text(item, ICAL_DESCRIPTION_PROPERTY, event.notes);
  auto current = span_of(item);
  // Unchanged times stay as the file has them, so a new title does not turn a start in a named
  // zone into UTC.
  if (!current || current->start != event.start || current->end != event.end) {
    for (auto kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY}) remove_all(item, kind);
    if (event.all_day) {
      // An all-day event stays one: it takes the whole local days its new times touch, at least one.
      const Millis first_day = start_of_day(event.start);
      const Millis end_day = start_of_day(event.end);
      // DTEND is the day after the last. From 16 December 10:00 to 17 December 15:00, end_day is
      // the 17th and the end lies past its midnight, so DTEND is the 18th and the event takes two
      // days. An end exactly at midnight on the 17th leaves one day.
      Millis after_last = event.end > end_day ? add_days(end_day, 1) : end_day;
      // An end on or before the first day still gives a one-day event.
      if (after_last <= first_day) after_last = add_days(first_day, 1);
      icalcomponent_add_property(item, icalproperty_new_dtstart(local_date(first_day)));
      icalcomponent_add_property(item, icalproperty_new_dtend(local_date(after_last)));
    } else {
      icalcomponent_add_property(item, icalproperty_new_dtstart(utc_time(event.start)));
      icalcomponent_add_property(item, icalproperty_new_dtend(utc_time(event.end)));
    }
  }
  remove_all(item, ICAL_LASTMODIFIED_PROPERTY);
  remove_all(item, ICAL_DTSTAMP_PROPERTY);
  icalcomponent_add_property(item, icalproperty_new_lastmodified(utc_time(now)));
  icalcomponent_add_property(item, icalproperty_new_dtstamp(utc_time(now)));

  if (auto error = write(path, serialise(calendar.get()))) return error;
  // Reads the event back, so the caller sees the stored times: whole days for an all-day event,
  // whole seconds for others.
  if (auto stored = span_of(item)) event = event_of(item, event.calendar_id, *stored);
  return std::nullopt;
}

StoreError IcalFileStore::remove(const Event& event) {
  const fs::path path = kind_folder(Kind::calendar) / (event.calendar_id + ".ics");
  for (const auto& calendar : collections(Kind::calendar)) {
    if (calendar.id == event.calendar_id && !calendar.writable) return "The calendar is read-only.";
  }
  FolderLock lock(settings_.folder);
  Component calendar = std::move(read_to_change(path)->loaded.calendar);
  if (!calendar) return "The calendar's file could not be read.";
  std::vector<icalcomponent*> gone;
  icalcomponent* master = find_item(calendar.get(), ICAL_VEVENT_COMPONENT, event.id);
  // Three cases follow: one occurrence of a series, an override without a repeating series in the
  // file, and a whole event.
  if (event.occurrence && master != nullptr && repeats(master)) {
    // One occurrence of a series: leave it out of the series and drop its override.
    auto first = span_of(master);
    const Millis at = *event.occurrence;
    // The EXDATE takes the kind of the series, a date or an instant, so that exclusions() reads it
    // back as the very start of the occurrence.
    icalcomponent_add_property(master, icalproperty_new_exdate(first && first->all_day ? local_date(at) : utc_time(at)));
    // An override is an item of its own and would still be listed despite the EXDATE.
    if (icalcomponent* replaced = find_item(calendar.get(), ICAL_VEVENT_COMPONENT, event.id, at)) gone.push_back(replaced);
    remove_all(master, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(master, icalproperty_new_lastmodified(utc_time(now_())));
  } else if (event.occurrence) {
    if (icalcomponent* replaced = find_item(calendar.get(), ICAL_VEVENT_COMPONENT, event.id, event.occurrence)) {
      gone.push_back(replaced);
    }
  } else {
    // Without an occurrence, every component with the UID goes, the series together with its
    // overrides.
    for (icalcomponent* item : items(calendar.get(), ICAL_VEVENT_COMPONENT)) {
      const char* uid = icalcomponent_get_uid(item);
      if (uid != nullptr && event.id == uid) gone.push_back(item);
    }
  }
  // For an occurrence of a series the EXDATE alone is a change, so nothing needs to be removed. In
  // the other cases an empty list means that nothing matched.
  if (gone.empty() && !(event.occurrence && master != nullptr && repeats(master))) {
    return "The event is no longer in its calendar.";
  }
  for (icalcomponent* item : gone) {
    // Detached before it is freed, so that the calendar written below no longer refers to it.
    icalcomponent_remove_component(calendar.get(), item);
    icalcomponent_free(item);
  }
  return write(path, serialise(calendar.get()));
}

}  // namespace vantle::apple
