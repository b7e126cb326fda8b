#pragma once
// Which window may call which of the framework's plug-in commands, which URLs the URL opener may hand
// to the system for it, and which events its page may send the others. The table is data (the app's
// configuration); these functions only read it.

#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework {

// One row: the windows it speaks for (labels, or patterns ending in "*" such as "team-*"), the commands
// it allows, the URL patterns it lets the URL opener open ("https://*", "mailto:*"), and the names of
// the events its pages may send to other pages with event|emit and event|emit_to ("mini-*", "*"). A
// command is a
// plug-in's ("window|set_size"; "menu|*" allows every command of a plug-in) or the app's own, by name
// ("set_timing"), or by name and the value of the one argument that says what it acts on
// ("secret_read:hub_token"). The two kinds never grant each other: a plug-in entry holds a "|", an app
// entry none. A command no row allows is refused, and so is an event no row names: a window whose rows
// name none may listen, but sends nothing.
struct PermissionRule {
  std::vector<std::string> windows;
  std::vector<std::string> commands;
  std::vector<std::string> urls;
  std::vector<std::string> events = {};
};

using PermissionTable = std::vector<PermissionRule>;

// "*" matches any run of characters (also none); every other character matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// True when a window label falls under a row's window pattern.
bool label_matches(std::string_view pattern, std::string_view label);

// `command` as "<plugin>|<command>", without the "plugin:" prefix.
bool command_allowed(const PermissionTable& table, std::string_view label, std::string_view command);

// `command` as the app's own command name, or "<name>:<value>" for a command granted by what it acts on.
// Only entries without a "|" grant it.
bool app_command_allowed(const PermissionTable& table, std::string_view label, std::string_view command);

// The refusal of a command the calling window has no grant for: "Command <name> is not allowed for the
// window <label>".
std::string command_not_allowed(std::string_view name, std::string_view label);

// True when a row that speaks for the window names the event among those it may send.
bool event_allowed(const PermissionTable& table, std::string_view label, std::string_view event);

// The refusal of an event the calling window may not send: "Event <name> is not allowed for the window
// <label>".
std::string event_not_allowed(std::string_view event, std::string_view label);

// True when the URL is well formed and matches a URL pattern of a row that speaks for the window.
// The scheme is compared without regard to case.
bool url_allowed(const PermissionTable& table, std::string_view label, std::string_view url);

}  // namespace vantle::framework
