/*
 * Answers the apple_* commands by calling a runner and turning its result into a reply. Both bind
 * functions follow one path: the arguments are reshaped in the handler, the runner is called on
 * the runtime's blocking pool, and its result or exception becomes the reply. The runners are
 * passed in, and register_apple_commands supplies the real ones. apple_status differs from the
 * rest in being answered with success even when its runner fails.
 */
#include "main/apple_commands.h"

#include <boost/asio/post.hpp>

#include <cmath>
#include <exception>
#include <utility>

#include "apple/helper_run.h"
#include "apple/notes_run.h"

namespace vantle::app {

using nlohmann::json;
using framework::Reply;

namespace {

struct AppleCommand {
  std::string_view name;
  std::string_view word;
};

constexpr AppleCommand kAppleCommands[] = {
    {"apple_status", "status"},
    {"apple_request_access", "request-access"},
    {"apple_reminder_lists", "reminder-lists"},
    {"apple_reminders", "reminders"},
    {"apple_reminder_save", "reminder-save"},
    {"apple_calendars", "calendars"},
    {"apple_events", "events"},
    {"apple_event_create", "event-create"},
    {"apple_event_update", "event-update"},
    {"apple_event_delete", "event-delete"},
    {"apple_local_network_probe", "local-network-probe"},
};

// JSON has no NaN or infinity, so such a value becomes null here, as an absent one does in the
// overload below.
json millis(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }
json millis(std::optional<double> value) { return value ? millis(*value) : json(nullptr); }

json error_value(const apple::BridgeError& error) { return json::parse(apple::serialize_bridge_error(error)); }

Reply reply_of(apple::BridgeResult result) {
  if (auto* data = std::get_if<json>(&result)) return Reply::success(std::move(*data));
  return Reply::failure(error_value(std::get<apple::BridgeError>(result)));
}

}  // namespace

// Turns camelCase arguments into the snake_case object the runner gets. An absent calendarIds
// becomes null, which stays distinct from an empty list. Commands without a branch here, such as
// apple_status, get {}.
json apple_helper_input(std::string_view command, const Args& args) {
  if (command == "apple_request_access") {
    json input = {{"kind", args.str("kind")}};
    // Only a JSON true counts; 1 or "true" leaves the key out.
    if (args.json("again") == true) input["again"] = true;
    return input;
  }
  if (command == "apple_reminders")
    return {{"list_id", args.str("listId")}, {"completed_since", millis(args.opt_number("completedSince"))}};
  if (command == "apple_reminder_save" || command == "apple_event_create" || command == "apple_event_update")
    return args.json("input");
  if (command == "apple_events") {
    const auto ids = args.opt_str_list("calendarIds");
    return {{"from", millis(args.number("from"))}, {"to", millis(args.number("to"))},
            {"calendar_ids", ids ? json(*ids) : json(nullptr)}};
  }
  if (command == "apple_event_delete") return {{"event_id", args.str("eventId")}};
  if (command == "apple_local_network_probe") return {{"host", args.str("host")}, {"port", args.u64("port")}};
  return json::object();
}

// Builds a fixed shape from whatever came back. Available true, reminders "granted" and calendar
// "maybe" give true, "granted" and "undetermined"; a null gives false and "undetermined" twice.
json normalise_apple_status(const json& data) {
  const auto access = [&](const char* key) -> std::string {
    if (data.is_object()) {
      const auto it = data.find(key);
      if (it != data.end() && (*it == "granted" || *it == "denied")) return it->get<std::string>();
    }
    return "undetermined";
  };
  // The contains() test has to come first, as operator[] on a const object must not be given a
  // missing key.
  const bool available = data.is_object() && data.contains("available") && data["available"] == true;
  json status = {{"available", available}, {"reminders", access("reminders")}, {"calendar", access("calendar")}};
  // Where the decisions are a file the user edits, its absolute path goes along; nothing else does.
  if (available) {
    const auto file = data.find("access_file");
    // The order matters, since front() needs a non-empty string. A NUL inside would cut the path
    // short in C file calls.
    if (file != data.end() && file->is_string() && !file->get<std::string>().empty() && file->get<std::string>().front() == '/' &&
        file->get<std::string>().find('\0') == std::string::npos) {
      status["access_file"] = *file;
    }
  }
  return status;
}

// The handlers keep a reference to `runtime`, so it must outlive these bindings, while `run` is
// copied into each job.
void bind_apple_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, AppleRunner run) {
  for (const auto& command : kAppleCommands) {
    dispatcher.bind_async(command.name, [&runtime, run, command](const Args& args, const Caller&, framework::Responder respond) {
      if (command.name == "apple_request_access") {
        const std::string& kind = args.str("kind");
        if (kind != "reminders" && kind != "calendar") {
          respond(Reply::failure(error_value(
              apple::bridge_error_failed("There is no access to ask for called \"" + kind + "\"."))));
          return;
        }
      }
      // Built before posting, so the job owns its input and does not refer to `args` after the
      // handler has returned.
      json input = apple_helper_input(command.name, args);
      boost::asio::post(runtime.blocking(), [run, command, input = std::move(input), respond = std::move(respond)] {
        // Overwritten below by the runner's result or by a catch branch. Without the catches, an
        // exception would leave the job before it called the responder.
        apple::BridgeResult result = apple::bridge_error_failed("");
        try {
          result = run(command.word, input);
        } catch (const std::exception& e) {
          result = apple::bridge_error_failed(e.what());
        } catch (...) {
          result = apple::bridge_error_failed("The Reminders and Calendar helper run failed.");
        }
        // A failed run is passed on as null, which normalises to not available, so the caller gets
        // a status and no error.
        if (command.name == "apple_status") {
          const json* data = std::get_if<json>(&result);
          respond(Reply::success(normalise_apple_status(data ? *data : json(nullptr))));
          return;
        }
        respond(reply_of(std::move(result)));
      });
    });
  }
}

std::vector<std::string> notes_arguments(std::string_view command, const Args& args) {
  if (command == "apple_note") return {"note", args.str("id")};
  // An absent query still takes its place as "", which keeps the limit third: a limit of 50 alone
  // gives "list", "", "50".
  return {"list", args.opt_str("query").value_or(""), std::to_string(args.u64("limit"))};
}

void bind_notes_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, NotesRunner run) {
  for (std::string_view name : {std::string_view("apple_notes"), std::string_view("apple_note")}) {
    dispatcher.bind_async(name, [&runtime, run, name](const Args& args, const Caller&, framework::Responder respond) {
      auto arguments = notes_arguments(name, args);
      boost::asio::post(runtime.blocking(), [run, arguments = std::move(arguments), respond = std::move(respond)] {
        apple::BridgeResult result = apple::bridge_error_failed("");
        try {
          result = run(arguments);
        } catch (const std::exception& e) {
          result = apple::bridge_error_failed(e.what());
        } catch (...) {
          result = apple::bridge_error_failed(std::string(apple::texts::kNotesNoAnswer));
        }
        // Unlike apple_status, a failed notes run reaches the caller as a failure.
        respond(reply_of(std::move(result)));
      });
    });
  }
}

void register_apple_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime) {
  bind_apple_commands(dispatcher, runtime, [](std::string_view word, const json& input) {
    return apple::run_apple_helper(word, input);
  });
  bind_notes_commands(dispatcher, runtime, [](const std::vector<std::string>& arguments) {
    return apple::run_notes_script(arguments);
  });
}

}  // namespace vantle::app
