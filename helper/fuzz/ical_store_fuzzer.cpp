// Feeds arbitrary bytes to the iCalendar file store as the file of one reminder list and one
// calendar, then reads and writes through the dispatcher: a damaged or hostile file must never
// crash the helper, and every answer keeps the wire's shape.

#include "commands.h"
#include "ical_store.h"
#include "protocol.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vantle::apple;
namespace fs = std::filesystem;

namespace {

char scratch[4096];  // plain storage, so it outlives every destructor the exit runs

void clear_scratch() {
  std::error_code ignored;
  // The error_code form does not throw on a failed removal, which in an exit handler would end the
  // process.
  fs::remove_all(fs::path(scratch), ignored);
}

// The static is filled on the first call, so one process makes its folder once; the process id in
// the name keeps fuzzers running side by side apart.
const fs::path& folder() {
  static const fs::path path = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path made = base / ("vantle-apple-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "reminders");
    fs::create_directories(made / "calendars");
    // The store reads "granted" as full access for both kinds.
    std::ofstream(made / "access.json") << R"({"reminders":"granted","calendar":"granted"})";
    // The handler is registered while the static path is still being built, so it runs after that
    // path is destroyed and needs this copy.
    std::snprintf(scratch, sizeof scratch, "%s", made.c_str());
    std::atexit(clear_scratch);
    return made;
  }();
  return path;
}

// Failures are welcome here; what aborts is an answer that is not one JSON line or lacks a boolean
// "ok".
Json call(Context& context, std::string_view word, const Json& input) {
  const std::string line = answer_line(run(word, input, context));
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) std::abort();
  Json answer = Json::parse(line, nullptr, false);
  if (!answer.is_object() || !answer["ok"].is_boolean()) std::abort();
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Each stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the store opens it. The stem "work" is the list's id in the calls below.
  std::ofstream(folder() / "reminders" / "work.ics", std::ios::binary | std::ios::trunc) << text;
  std::ofstream(folder() / "calendars" / "home.ics", std::ios::binary | std::ios::trunc) << text;

  // A new store for each input starts with no parsed files from the one before.
  IcalFileStore store(StoreSettings{folder(), StoreSettings::Undecided::deny}, [] { return 1797400000000.0; });
  Context context{store, [] { return 1797400000000.0; }, [](const std::string&, int) { return std::string("timeout"); }};

  call(context, "reminder-lists", {});
  call(context, "calendars", {});
  const Json reminders = call(context, "reminders", {{"list_id", "work"}, {"completed_since", 0}});
  // The range runs for 730 days, from the start of 2026 to the start of 2028 in UTC.
  const Json events = call(context, "events", {{"from", 1767225600000LL}, {"to", 1830297600000LL}});

  if (reminders["ok"] == true && !reminders["data"].empty()) {
    call(context, "reminder-save", {{"id", reminders["data"][0]["id"]}, {"list_id", "work"}, {"notes", " n "},
                                    {"due_at", 1797411600000LL}, {"urgent", true}, {"completed", true}});
  }
  call(context, "reminder-save", {{"list_id", "work"}, {"title", "New"}, {"due_at", 1797411600000LL}});
  if (events["ok"] == true && !events["data"].empty()) {
    const std::string id = events["data"][0]["id"];
    // Cuts at the last @ so that a UID holding one survives: "a@b@5" gives "a@b". Without an @ the
    // id stays whole.
    const std::string event_id = id.substr(0, id.rfind('@'));
    call(context, "event-update", {{"event_id", event_id}, {"title", "T"}, {"start_at", 1797411600000LL},
                                   {"end_at", 1797415200000LL}});
    call(context, "event-delete", {{"event_id", event_id}});
  }
  return 0;
}
