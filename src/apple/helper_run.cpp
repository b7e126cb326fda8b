/*
 * Turns one run of the helper into either its data or a BridgeError. The entry point looks in the
 * recorded install folder, or beside the running executable when none was recorded, and picks the
 * time limit from the command word. The run sends the input as JSON and maps the outcome: a parsed
 * answer wins, and only without one does standard error, or else the way the process ended, supply
 * the message.
 */
#include "apple/helper_run.h"

#include <system_error>

#include "apple/process_run.h"

namespace vantle::apple {

namespace fs = std::filesystem;

std::optional<std::chrono::milliseconds> helper_time_limit(std::string_view word) {
  if (word == "request-access") return std::nullopt;
  return kHelperTimeLimit;
}

namespace {

// Standard error as UTF-8, each invalid byte replaced, blanks trimmed at both ends.
std::string readable_error(const std::string& raw) {
  // Dumping swaps each invalid byte sequence for U+FFFD, where nlohmann would throw by default;
  // parsing the dump back undoes the JSON escaping and leaves plain text.
  std::string text = nlohmann::json(raw).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text = nlohmann::json::parse(text).get<std::string>();
  const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

BridgeResult run_apple_helper_at(const fs::path& program, std::string_view word, const nlohmann::json& input,
                                 std::optional<std::chrono::milliseconds> limit) {
  // With an error code, a path that cannot be examined counts as a missing helper instead of
  // throwing.
  std::error_code ec;
  if (!fs::is_regular_file(program, ec)) return bridge_error_unavailable(std::string(texts::kMissingHelper));

  ProcessLimits limits;
  limits.deadline = limit;
  // A readable answer is all the run waits for; the helper's end is awaited apart. The answer is
  // read once: the verdict keeps it.
  std::optional<BridgeResult> answer;
  bool read = false;
  limits.answered = [&](const std::string& out) {
    read = true;
    answer = parse_bridge_reply(out);
    return answer.has_value();
  };
  const std::string body = input.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  ProcessRun run = run_process({program.string(), std::string(word)}, body, limits);
  switch (run.outcome) {
    case ProcessRun::Outcome::NotStarted:
      return bridge_error_unavailable(std::string(texts::kWouldNotStart) + run.error);
    case ProcessRun::Outcome::Broken:
      return bridge_error_failed(std::string(texts::kStopped) + run.error);
    case ProcessRun::Outcome::TimedOut:
      return bridge_error_failed(std::string(texts::kTooSlow));
    case ProcessRun::Outcome::OverCap:
      return bridge_error_failed(std::string(texts::kNoAnswer) + " (its answer was too long).");
    case ProcessRun::Outcome::Ended: break;
  }
  // Parses here only if the callback never ran; once it has, its verdict stands, even when it
  // found no answer.
  if (!read) answer = parse_bridge_reply(run.out);
  if (answer) return std::move(*answer);
  const std::string said = readable_error(run.err);
  if (!said.empty()) return bridge_error_failed(std::string(texts::kNoAnswerSaid) + said);
  return bridge_error_failed(std::string(texts::kNoAnswer) + " (" + run.how_ended + ").");
}

namespace {
// Built on first use and empty until set. No lock guards the path, so it has to be set before
// other threads start runs.
std::filesystem::path& install_folder() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

void set_install_folder(std::filesystem::path folder) { install_folder() = std::move(folder); }

BridgeResult run_apple_helper(std::string_view word, const nlohmann::json& input) {
  if (!install_folder().empty())
    return run_apple_helper_at(install_folder() / "vantle-apple", word, input, helper_time_limit(word));
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path() || self.parent_path().empty())
    return bridge_error_unavailable(std::string(texts::kNoInstallFolder));
  return run_apple_helper_at(self.parent_path() / "vantle-apple", word, input, helper_time_limit(word));
}

}  // namespace vantle::apple
