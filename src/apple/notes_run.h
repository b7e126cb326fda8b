#pragma once
// Reading Notes: the runner starts the Notes reader with its arguments ("list", query, limit or
// "note", id), nothing on its standard input, and turns what it prints into the note data or a
// BridgeError. On this platform the reader is the helper's "notes" entry (`vantle-apple notes …`),
// found beside the running program the way the helper always is.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apple/bridge_reply.h"

namespace vantle::apple {

// How long Notes may take (an access prompt included) before the run is killed.
inline constexpr std::chrono::milliseconds kNotesTimeLimit{20'000};
// The most a Notes answer may be: a list of notes or one note's HTML stays far below it.
inline constexpr std::size_t kNotesAnswerCap = 64u << 20;

namespace texts {
inline constexpr std::string_view kNotesCouldNotAsk = "Could not ask Notes: ";
inline constexpr std::string_view kNotesTooSlow = "Notes took too long to answer. Try again in a moment.";
inline constexpr std::string_view kNotesSaid = "Notes: ";
inline constexpr std::string_view kNotesNoAnswer = "Notes gave no answer.";
inline constexpr std::string_view kNotesTooLong = "Notes gave an answer too long to read.";
inline constexpr std::string_view kNotesPermission =
    "Vantle is not allowed to use Notes. Allow it in System Settings → Privacy & Security → Automation.";
}  // namespace texts

struct NotesRunSettings {
  std::chrono::milliseconds limit = kNotesTimeLimit;
  std::size_t answer_cap = kNotesAnswerCap;
};

// What a finished run printed, as the answer: pure, for tests of every rule without a process.
BridgeResult notes_answer(const std::string& out, const std::string& err);

// Runs `program` with the arguments; `run_notes_script` runs the helper's notes entry.
BridgeResult run_notes_program(const std::vector<std::string>& argv, const NotesRunSettings& settings = {});
BridgeResult run_notes_script(const std::vector<std::string>& arguments);

// The helper's path: "vantle-apple" beside the running program (empty when that can't be told).
std::filesystem::path helper_path();

}  // namespace vantle::apple
