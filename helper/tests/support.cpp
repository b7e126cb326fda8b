/*
 * Gives the tests a fixed time zone, throwaway folders and a way to run the real helper as a child
 * process. A Store writes calendar and access files into its own folder, then passes that folder
 * to the helper through the environment. Its call sends one command word with a JSON request on
 * standard input, collects both output streams and the exit code, and parses the single line
 * printed. A Helper is started and fed in its constructor, and finish then drains and reaps it, at
 * the latest from the destructor.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace vantle::apple::testing {

namespace {
// Runs during static initialisation, before any test body. The C library reads TZ when tzset is
// called, so the order of the two calls matters.
const bool kZoneFixed = [] {
  setenv("TZ", kZone, 1);
  tzset();
  return true;
}();
// A helper that answers without reading its request (no command word) closes the pipe under our
// write: that must end the write, not the test program.
const bool kPipeSignalIgnored = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();
}  // namespace

double local_ms(const char* text) {
  std::tm fields{};
  int year, month, day, hour = 0, minute = 0, second = 0;
  // Parts missing from the end keep their zero, so "2026-12-16" means midnight and "2026-12-16
  // 09:00" means zero seconds. The date itself has no default and must be given.
  std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  // The C structure counts years from 1900 and months from 0, so December 2026 is stored as 126
  // and 11.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // A negative value lets mktime work out whether summer time applies: an hour in July is two
  // hours ahead of UTC in this zone, in December one.
  fields.tm_isdst = -1;
  return static_cast<double>(std::mktime(&fields)) * 1000;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantle-apple-XXXXXX").string();
  // The real name is written over the X letters in place, so pattern holds the created path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload with an error code keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Replaces what the file held. Binary mode keeps the CR LF pairs as given, and the stream closes
// at the end of its statement, so a reader sees the full text on return.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string calendar_text(const std::string& header, const std::string& items) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vantle tests//EN\r\n" + header + items + "END:VCALENDAR\r\n";
}

Helper::Helper(const std::vector<std::string>& args, const std::string& input, const Env& env, bool close_input) {
  // A helper may stop reading a request it refuses; the write then fails instead of ending the tests.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child except for the copies made on 0, 1 and 2
  // below. Otherwise the child would hold the write end of its own input and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // Inherited values of overridden names are dropped. The equals sign is part of the match, so
    // TZDIR is not mistaken for TZ.
    bool replaced = entry.rfind("TZ=", 0) == 0;
    for (const auto& [name, value] : env) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) variables.push_back(entry);
  }
  variables.push_back(std::string("TZ=") + kZone);
  for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into the strings of variables, which must not grow or change before the
  // spawn. The same holds for words and argv.
  for (auto& entry : variables) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> words{VANTLE_APPLE_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("could not start the helper");
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends. While it held a write end of out or err, finish
  // would never see those streams end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::size_t written = 0;
  // A pipe may take only part of the request at a time, so the rest is offered again until all is
  // written or the helper has closed its end.
  while (written < input.size()) {
    ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (close_input) {
    close(in[1]);
  } else {
    in_ = in[1];  // left open: a caller that never finishes its request
  }
  out_ = out[0];
  err_ = err[0];
}

Helper::~Helper() {
  if (pid_ > 0) finish();
}

// Both streams are drained together, since a helper that fills one pipe while the other is being
// waited on would block for good.
Finished Helper::finish() {
  Finished done;
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? done.out : done.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  // An input left open is closed only after both outputs have ended, so such a helper has to stop
  // on its own.
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // A helper ended by a signal has no exit code and reports -1.
  done.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return done;
}

std::filesystem::path helper_path() { return VANTLE_APPLE_PATH; }

Finished run_helper(const std::vector<std::string>& args, const std::string& input, const Env& env) {
  Helper helper(args, input, env);
  return helper.finish();
}

Json answer_of(const Finished& run) {
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n') << run.out;
  // The first line feed must also be the last character. The parse below gives a discarded value
  // for malformed text instead of throwing.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "more than one line: " << run.out;
  return Json::parse(run.out, nullptr, false);
}

Env Store::env(const Env& extra) const {
  std::map<std::string, std::string> all{{"VANTLE_EVENT_STORE", folder_.path().string()},
                                         {"VANTLE_ACCESS_UNDECIDED", "deny"}};
  // Values from the caller replace the defaults of the same name, and the map keeps one entry for
  // each name.
  for (const auto& [name, value] : extra) all[name] = value;
  return Env(all.begin(), all.end());
}

void Store::access(const char* reminders, const char* calendar) const {
  write_file(folder_.path() / "access.json", Json{{"reminders", reminders}, {"calendar", calendar}}.dump());
}

void Store::list(const char* id, const std::string& header, const std::string& items) const {
  write_file(list_path(id), calendar_text(header, items));
}

void Store::calendar(const char* id, const std::string& header, const std::string& items) const {
  write_file(calendar_path(id), calendar_text(header, items));
}

std::filesystem::path Store::list_path(const char* id) const {
  return folder_.path() / "reminders" / (std::string(id) + ".ics");
}

std::filesystem::path Store::calendar_path(const char* id) const {
  return folder_.path() / "calendars" / (std::string(id) + ".ics");
}

Json Store::call(const std::string& word, const Json& input, Env extra) const {
  return answer_of(run_helper({word}, input.dump(), env(std::move(extra))));
}

Json Store::data(const std::string& word, const Json& input) const {
  Json answer = call(word, input);
  EXPECT_EQ(answer["ok"], true) << word << " " << input.dump() << " -> " << answer.dump();
  return answer["data"];
}

Json failure(const char* code, const std::string& message) {
  return {{"ok", false}, {"code", code}, {"message", message}};
}

long long ms(const char* local) { return static_cast<long long>(local_ms(local)); }

}  // namespace vantle::apple::testing
