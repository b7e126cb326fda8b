/*
 * Runs the helper's notes entry and reduces the outcome to data or a BridgeError. The script
 * runner builds the argument list, the program runner starts it under a time limit and an output
 * cap, and a process that ended hands both its streams to notes_answer. There a parsed reply on
 * standard output comes first, and standard error is searched only when there is none.
 */
#include "apple/notes_run.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "apple/process_run.h"

namespace vantle::apple {

namespace fs = std::filesystem;

namespace {

std::string readable(const std::string& raw) {
  // The bytes 'A', 0xFF and a line feed come out of this round trip as 'A', U+FFFD and a line
  // feed; the trim below then drops the line feed.
  std::string text = nlohmann::json(raw).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text = nlohmann::json::parse(text).get<std::string>();
  const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values other
  // than EOF, which bytes above 0x7F become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

BridgeError permission() { return BridgeError{"permission", std::string(texts::kNotesPermission)}; }

}  // namespace

BridgeResult notes_answer(const std::string& out, const std::string& err) {
  if (auto answer = parse_bridge_reply(out)) {
    // The Notes wording replaces whatever message came with a permission error; other errors keep
    // their own.
    if (auto* error = std::get_if<BridgeError>(&*answer); error != nullptr && error->code == "permission") return permission();
    return std::move(*answer);
  }
  const std::string said = readable(err);
  // Either sign is enough: the number is matched as it stands, the phrase in any letter case, so
  // "Not Authorized" counts too.
  if (said.find("-1743") != std::string::npos || lower(said).find("not authorized") != std::string::npos) return permission();
  if (!said.empty()) return bridge_error_failed(std::string(texts::kNotesSaid) + said);
  return bridge_error_failed(std::string(texts::kNotesNoAnswer));
}

BridgeResult run_notes_program(const std::vector<std::string>& argv, const NotesRunSettings& settings) {
  ProcessLimits limits;
  limits.deadline = settings.limit;
  limits.output_cap = settings.answer_cap;
  // Nothing goes to standard input: it reads as an empty, closed stream.
  ProcessRun run = run_process(argv, std::string(), limits);
  switch (run.outcome) {
    case ProcessRun::Outcome::NotStarted:
    case ProcessRun::Outcome::Broken:
      return bridge_error_failed(std::string(texts::kNotesCouldNotAsk) + run.error);
    case ProcessRun::Outcome::TimedOut:
      return bridge_error_failed(std::string(texts::kNotesTooSlow));
    case ProcessRun::Outcome::OverCap:
      return bridge_error_failed(std::string(texts::kNotesTooLong));
    case ProcessRun::Outcome::Ended: break;
  }
  return notes_answer(run.out, run.err);
}

fs::path helper_path() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path()) return {};
  return self.parent_path() / "vantle-apple";
}

BridgeResult run_notes_script(const std::vector<std::string>& arguments) {
  const fs::path helper = helper_path();
  std::vector<std::string> argv{helper.empty() ? std::string("vantle-apple") : helper.string(), "notes"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_notes_program(argv);
}

}  // namespace vantle::apple
