#pragma once
// Test support: a fixed time zone, temporary store folders, local times, and running the real
// helper as a process.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantle::apple::testing {

using Json = nlohmann::json;
inline constexpr const char* kZone = "Europe/Berlin";

// Milliseconds of a local wall-clock time in the fixed zone ("2026-12-16 09:00").
double local_ms(const char* text);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& text);
std::string read_file(const std::filesystem::path& path);

// A calendar file holding the given components (VTODO or VEVENT blocks) and header lines.
std::string calendar_text(const std::string& header, const std::string& items);

using Env = std::vector<std::pair<std::string, std::string>>;

struct Finished {
  std::string out, err;
  int exit_code = -1;
};

// One helper process: started at once, finished on demand.
class Helper {
 public:
  Helper(const std::vector<std::string>& args, const std::string& input, const Env& env, bool close_input = true);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  Finished finish();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};

// Where the built helper program is.
std::filesystem::path helper_path();

Finished run_helper(const std::vector<std::string>& args, const std::string& input = "", const Env& env = {});

// The answer object of a run that must have printed exactly one LF-terminated line and exited 0.
Json answer_of(const Finished& run);

// One store folder with its lists, calendars and access file, and the real helper run against it.
class Store {
 public:
  Env env(const Env& extra = {}) const;
  void access(const char* reminders, const char* calendar) const;
  void list(const char* id, const std::string& header, const std::string& items) const;
  void calendar(const char* id, const std::string& header, const std::string& items) const;
  std::filesystem::path list_path(const char* id) const;
  std::filesystem::path calendar_path(const char* id) const;
  const std::filesystem::path& path() const { return folder_.path(); }

  Json call(const std::string& word, const Json& input = Json::object(), Env extra = {}) const;
  // The data of a call that must succeed.
  Json data(const std::string& word, const Json& input = Json::object()) const;

 private:
  TempFolder folder_;
};

Json failure(const char* code, const std::string& message);

// Whole milliseconds of a local wall-clock time in the fixed zone.
long long ms(const char* local);

}  // namespace vantle::apple::testing
