#include "main/command_table.h"

#include <array>
#include <vector>

namespace vantle::app {
namespace {

using K = ArgKind;

constexpr ArgSpec kSetTiming[] = {{"active", K::Boolean}};
constexpr ArgSpec kSetTrayState[] = {{"title", K::String},
                                     {"toggleLabel", K::String},
                                     {"toggleEnabled", K::Boolean},
                                     {"stopEnabled", K::Boolean},
                                     {"next", K::OptJson}};
constexpr ArgSpec kPlayChime[] = {{"kind", K::String}};
constexpr ArgSpec kOpenTeamWindow[] = {{"workspaceId", K::U64}, {"title", K::String}};
constexpr ArgSpec kTeamWindowOnTop[] = {{"onTop", K::Boolean}};
constexpr ArgSpec kBusyBarClaim[] = {{"take", K::Boolean}};
constexpr ArgSpec kBusyBarKeep[] = {{"url", K::OptString}, {"token", K::OptString}, {"body", K::OptJson}};
constexpr ArgSpec kBusyBarListen[] = {{"address", K::OptString}};
constexpr ArgSpec kBusyBarAddress[] = {{"address", K::OptString}};
constexpr ArgSpec kBusyBarHandled[] = {{"seq", K::U64}, {"outcome", K::String}};
constexpr ArgSpec kBusyBarRequest[] = {
    {"method", K::String}, {"url", K::String}, {"token", K::OptString}, {"body", K::OptJson}};
// "again" (true): a refusal is forgotten first, where the decisions are a file the user edits.
constexpr ArgSpec kAppleRequestAccess[] = {{"kind", K::String}, {"again", K::OptJson}};
constexpr ArgSpec kAppleReminders[] = {{"listId", K::String}, {"completedSince", K::OptNumber}};
constexpr ArgSpec kInput[] = {{"input", K::Json}};
constexpr ArgSpec kAppleEvents[] = {{"from", K::Number}, {"to", K::Number}, {"calendarIds", K::OptStringList}};
constexpr ArgSpec kAppleEventDelete[] = {{"eventId", K::String}};
constexpr ArgSpec kAppleProbe[] = {{"host", K::String}, {"port", K::Port}};
constexpr ArgSpec kAppleNotes[] = {{"query", K::OptString}, {"limit", K::U32}};
constexpr ArgSpec kAppleNote[] = {{"id", K::String}};
constexpr ArgSpec kSecretName[] = {{"kind", K::String}, {"hubUrl", K::OptString}};
constexpr ArgSpec kSecretWrite[] = {{"kind", K::String}, {"hubUrl", K::OptString}, {"value", K::String}};

// Commands without arguments.
constexpr std::span<const ArgSpec> none() { return {}; }

constexpr Mode S = Mode::Sync;
constexpr Mode A = Mode::Async;

const CommandSpec kCommands[] = {
    {"set_timing", kSetTiming, S},
    {"set_tray_state", kSetTrayState, S},
    {"play_chime", kPlayChime, S},
    {"relaunch_fresh", none(), S},
    {"toggle_quick", none(), S},
    {"close_quick", none(), S},
    {"close_mini", none(), S},
    {"mini_to_quick", none(), S},
    {"show_main_window", none(), S},
    {"system_idle_seconds", none(), S},
    {"open_team_window", kOpenTeamWindow, S},
    {"team_window_on_top", kTeamWindowOnTop, S},
    {"busy_bar_claim", kBusyBarClaim, S},
    {"busy_bar_release", none(), S},
    {"busy_bar_keep", kBusyBarKeep, S},
    {"busy_bar_listen", kBusyBarListen, S},
    {"busy_bar_handled", kBusyBarHandled, S},
    {"busy_bar_request", kBusyBarRequest, A},
    {"apple_status", none(), A},
    {"apple_request_access", kAppleRequestAccess, A},
    {"apple_reminder_lists", none(), A},
    {"apple_reminders", kAppleReminders, A},
    {"apple_reminder_save", kInput, A},
    {"apple_calendars", none(), A},
    {"apple_events", kAppleEvents, A},
    {"apple_event_create", kInput, A},
    {"apple_event_update", kInput, A},
    {"apple_event_delete", kAppleEventDelete, A},
    {"apple_local_network_probe", kAppleProbe, A},
    {"apple_notes", kAppleNotes, A},
    {"apple_note", kAppleNote, A},
    // The credential store (beyond the 31): the sign-in token per hub URL and the BUSY Bar token.
    {"secret_read", kSecretName, A, "kind"},
    {"secret_write", kSecretWrite, A, "kind"},
    {"secret_delete", kSecretName, A, "kind"},
    // The bar's address as the settings name it: bar requests and the keeper go only there and to the
    // bar maker's cloud API.
    {"busy_bar_address", kBusyBarAddress, S},
    // The mini timer opened from the main window, as a click on the menu-bar icon opens it: for
    // desktops where no host shows the menu-bar item.
    {"toggle_mini", none(), S},
};

// Command indexes grouped by name length: the lookup compares bytes only among names of one length.
struct ByLength {
  std::array<std::vector<std::size_t>, kMaxCommandName + 1> buckets;
  ByLength() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) buckets[kCommands[i].name.size()].push_back(i);
  }
};

const ByLength& by_length() {
  static const ByLength index;
  return index;
}

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
  if (name.size() < kMinCommandName || name.size() > kMaxCommandName) return nullptr;
  for (std::size_t i : by_length().buckets[name.size()])
    if (kCommands[i].name == name) return &kCommands[i];
  return nullptr;
}

std::size_t command_index(const CommandSpec& spec) {
  return static_cast<std::size_t>(&spec - kCommands);
}

}  // namespace vantle::app
