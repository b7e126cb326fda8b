/*
 * Ties each command word to the function that answers it and to the text for a run that overruns
 * its time. run() looks the word up in a constant table and hands the request and the context to
 * the body found there, so a new command needs a row here as well as a body. Two more helpers word
 * the failure for a collection that cannot be read and test a text for being blank.
 */
#include "commands.h"

#include <array>

namespace vantle::apple {

namespace {

constexpr std::string_view kRemindersStalled = "Reminders did not answer.";
constexpr std::string_view kCalendarStalled = "Calendar did not answer.";

// The span from commands() and the pointers from find_command() lead into this array, which lasts
// as long as the program, so callers free nothing.
constexpr std::array kCommands{
    Command{"status", status_command, "Reminders and Calendar did not answer."},
    Command{"request-access", request_access_command, std::nullopt},
    Command{"reminder-lists", reminder_lists_command, kRemindersStalled},
    Command{"reminders", reminders_command, kRemindersStalled},
    Command{"reminder-save", reminder_save_command, kRemindersStalled},
    Command{"calendars", calendars_command, kCalendarStalled},
    Command{"events", events_command, kCalendarStalled},
    Command{"event-create", event_create_command, kCalendarStalled},
    Command{"event-update", event_update_command, kCalendarStalled},
    Command{"event-delete", event_delete_command, kCalendarStalled},
    Command{"local-network-probe", probe_command, "The local network probe did not finish."},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

// The match is exact and minds case: "Status" finds nothing and gives null.
const Command* find_command(std::string_view word) {
  for (const auto& command : kCommands) {
    if (command.word == word) return &command;
  }
  return nullptr;
}

Outcome run(std::string_view word, const Json& input, Context& context) {
  const Command* command = find_command(word);
  if (command == nullptr) return failed("Unknown command \"" + std::string(word) + "\".");
  return command->body(input, context);
}

// A reason other than the two tested here, or none at all, gets the wording for a damaged file.
Failure unreadable_failure(Kind kind, const Collection& collection) {
  const char* why = "its file is damaged.";
  if (collection.unreadable == Unreadable::too_large) why = "its file is over 4 MB or has a line over 256 KB.";
  if (collection.unreadable == Unreadable::unopenable) why = "its file cannot be opened.";
  return failed(std::string(kind == Kind::reminders ? "The list \"" : "The calendar \"") + collection.title +
                "\" could not be read: " + why);
}

bool is_blank(std::string_view text) {
  // ASCII blanks plus the Unicode space and line-break characters, as UTF-8.
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
      "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
      "\u3000"};
  // i stands at the start of a character at each turn. A no-break space followed by a plain one
  // moves it by 2, then by 1, and the text counts as blank; so does an empty text.
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      ++i;
      continue;
    }
    bool matched = false;
    for (auto wide : kWide) {
      if (text.substr(i, wide.size()) == wide) {
        i += wide.size();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

}  // namespace vantle::apple
