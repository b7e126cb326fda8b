#pragma once
// The dispatcher: every command word the helper answers, and what each one needs from the run.

#include "protocol.h"
#include "store.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantle::apple {

struct Context {
  EventStore& store;
  std::function<Millis()> now;
  // Tries one TCP connection and answers its state text ("ready", "failed: …", "waiting: …", "timeout").
  std::function<std::string(const std::string& host, int port)> probe;
};

using CommandBody = Outcome (*)(const Json& input, Context& context);

struct Command {
  std::string_view word;
  CommandBody body;
  // What a run answers when the command overruns the helper's time limit; no text means the
  // command may wait without a limit (the user's answer to an access prompt).
  std::optional<std::string_view> overrun;
};

std::span<const Command> commands();
const Command* find_command(std::string_view word);

// Runs the command word on the request object.
Outcome run(std::string_view word, const Json& input, Context& context);

// The bodies, one file per family.
Outcome status_command(const Json& input, Context& context);
Outcome request_access_command(const Json& input, Context& context);
Outcome reminder_lists_command(const Json& input, Context& context);
Outcome reminders_command(const Json& input, Context& context);
Outcome reminder_save_command(const Json& input, Context& context);
Outcome calendars_command(const Json& input, Context& context);
Outcome events_command(const Json& input, Context& context);
Outcome event_create_command(const Json& input, Context& context);
Outcome event_update_command(const Json& input, Context& context);
Outcome event_delete_command(const Json& input, Context& context);
Outcome probe_command(const Json& input, Context& context);

// The failure for a list or calendar whose file cannot be read, naming it and why.
Failure unreadable_failure(Kind kind, const Collection& collection);

// True when a text holds nothing but white space and line breaks.
bool is_blank(std::string_view text);

}  // namespace vantle::apple
