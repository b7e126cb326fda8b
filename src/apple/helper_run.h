#pragma once
// Runs `vantle-apple` once: the command word as its only argument, the input as compact JSON on its
// standard input, its one answer line parsed. The helper is always the "vantle-apple" beside the
// running program; nothing in the environment picks another.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "apple/bridge_reply.h"

namespace vantle::apple {

// Every word but "request-access" gets this long: above the helper's own 15 s, so the helper's own
// "did not answer" comes first. An access request waits for the user's answer to the prompt.
inline constexpr std::chrono::milliseconds kHelperTimeLimit{30'000};
std::optional<std::chrono::milliseconds> helper_time_limit(std::string_view word);

// The folder the host was started from, recorded at start-up: after an update swapped the app folder,
// the running program's own link names the removed old copy, and the helper is found here instead.
void set_install_folder(std::filesystem::path folder);

// The helper's data or its error; every failure of finding, starting or reading it is a BridgeError.
BridgeResult run_apple_helper(std::string_view word, const nlohmann::json& input);

// The same with the program's path and time limit given (tests run their own programs through it).
BridgeResult run_apple_helper_at(const std::filesystem::path& program, std::string_view word,
                                 const nlohmann::json& input, std::optional<std::chrono::milliseconds> limit);

// The texts of a run that went wrong.
namespace texts {
inline constexpr std::string_view kNoInstallFolder = "Vantle could not work out where it is installed.";
inline constexpr std::string_view kMissingHelper =
    "This copy of Vantle is missing its Reminders and Calendar helper. Reinstalling Vantle puts it back.";
inline constexpr std::string_view kWouldNotStart = "The Reminders and Calendar helper would not start: ";
inline constexpr std::string_view kStopped = "The Reminders and Calendar helper stopped: ";
inline constexpr std::string_view kNoAnswerSaid = "The Reminders and Calendar helper gave no answer: ";
inline constexpr std::string_view kNoAnswer = "The Reminders and Calendar helper gave no answer";
inline constexpr std::string_view kTooSlow = "The Reminders and Calendar helper did not answer in time.";
}  // namespace texts

}  // namespace vantle::apple
