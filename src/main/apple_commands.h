#pragma once
// The Reminders, Calendar, access and local-network commands (`apple_*`): each runs `vantle-apple` once
// on the blocking pool and answers its data, or rejects with {"code", "message"}.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "apple/bridge_reply.h"
#include "framework/async_runtime.h"
#include "main/dispatcher.h"

namespace vantle::app {

// How a command reaches the helper: the word and its input in, the helper's answer out.
using AppleRunner = std::function<apple::BridgeResult(std::string_view word, const nlohmann::json& input)>;

// The helper input each command sends, built from its decoded arguments (milliseconds keep their
// fraction; a number that is not finite goes as null).
nlohmann::json apple_helper_input(std::string_view command, const Args& args);

// {available, reminders, calendar} from whatever the helper's "status" gave (null after a failure).
nlohmann::json normalise_apple_status(const nlohmann::json& data);

// Binds the eleven commands to `run`; start-up gives it the real helper.
void bind_apple_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, AppleRunner run);
void register_apple_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime);

// How `apple_notes` and `apple_note` reach Notes: the reader's arguments in, its answer out.
using NotesRunner = std::function<apple::BridgeResult(const std::vector<std::string>& arguments)>;

// The reader's arguments: "list", the query (empty for none) and the limit in decimal; or "note" and the id.
std::vector<std::string> notes_arguments(std::string_view command, const Args& args);

// Binds the two Notes commands to `run` on the blocking pool; start-up gives it the real reader.
void bind_notes_commands(Dispatcher& dispatcher, framework::AsyncRuntime& runtime, NotesRunner run);

}  // namespace vantle::app
