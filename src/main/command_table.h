#pragma once
// The host commands the page may call: name, argument keys and kinds in order, and whether the body
// runs on the main thread (sync) or on the async runtime (async). One table, read by the dispatcher
// and by the tests.

#include <cstddef>
#include <span>
#include <string_view>

#include "main/args.h"

namespace vantle::app {

enum class Mode { Sync, Async };

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  Mode mode;
  // For a command whose grant depends on what it acts on: the key of the string argument naming that
  // ("kind" of the credential store's commands). The window is then asked for "<name>:<value>".
  std::string_view scope = {};
};

// Every command, in a fixed order (a command's position is its index).
std::span<const CommandSpec> command_table();

// Shortest and longest command name; any other length is not a command.
inline constexpr std::size_t kMinCommandName = 10;
inline constexpr std::size_t kMaxCommandName = 25;

// Looks a name up by its length first, then byte for byte among the names of that length.
// Returns nullptr for a name that is not a command.
const CommandSpec* find_command(std::string_view name);

// The position of `spec` in command_table().
std::size_t command_index(const CommandSpec& spec);

}  // namespace vantle::app
