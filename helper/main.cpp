// vantle-apple: one command word, one JSON object on standard input, one JSON answer line on
// standard output, exit status 0 whatever happened.

#include "commands.h"
#include "ical_store.h"
#include "notes.h"
#include "probe.h"
#include "protocol.h"
#include "watchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using namespace vantle::apple;

namespace {

// Every command but an access request answers within this limit (VANTLE_HELPER_TIME_LIMIT_MS).
constexpr std::chrono::milliseconds kDefaultTimeLimit{15'000};

std::chrono::milliseconds time_limit() {
  if (const char* text = std::getenv("VANTLE_HELPER_TIME_LIMIT_MS")) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && value > 0) return std::chrono::milliseconds(value);
  }
  return kDefaultTimeLimit;
}

// Reads standard input to its end, or to one byte past the largest request (which is refused
// without reading the rest).
std::string read_standard_input() {
  std::string bytes;
  if (::isatty(STDIN_FILENO)) return bytes;
  char buffer[65536];
  while (bytes.size() <= kLargestRequest) {
    const std::size_t room = std::min(sizeof buffer, kLargestRequest + 1 - bytes.size());
    ssize_t n = ::read(STDIN_FILENO, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

Millis wall_clock() {
  using namespace std::chrono;
  return static_cast<Millis>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // The Notes reader takes its words as arguments and reads nothing on standard input.
  if (argc >= 2 && std::string(argv[1]) == "notes") {
    const auto store = StoreSettings::from_environment().folder;
    FolderNotesSource source(notes_folder(store), notes_denied(store));
    const std::string line = notes_entry(source, std::vector<std::string>(argv + 2, argv + argc)) + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    return 0;
  }
  Watchdog watchdog;
  IcalFileStore store(StoreSettings::from_environment(), wall_clock, [&watchdog] { watchdog.committing(); });
  Context context{store, wall_clock, [](const std::string& host, int port) { return probe_tcp(host, port); }};

  Outcome outcome;
  if (argc < 2) {
    outcome = failed(std::string(texts::usage));
  } else {
    const std::string word = argv[1];
    const Command* command = find_command(word);
    if (command == nullptr) {
      watchdog.start(time_limit(), answer_line(failed("Unknown command \"" + word + "\".")));
    } else if (command->overrun) {
      watchdog.start(time_limit(), answer_line(failed(std::string(*command->overrun))));
    }
    try {
      outcome = read_input(read_standard_input());
      if (std::holds_alternative<Json>(outcome)) outcome = run(word, std::get<Json>(outcome), context);
    } catch (const std::exception& error) {
      outcome = failed(error.what());
    } catch (...) {
      outcome = failed("Something went wrong.");
    }
  }
  watchdog.answer(answer_line(std::move(outcome)));
  // The answer is whole: letting go of the output now tells the caller so, rather than at the end of
  // this program's teardown. Both streams go to /dev/null, so a file opened later never gets them.
  if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  return 0;
}
