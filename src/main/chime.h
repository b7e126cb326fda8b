#pragma once
// The two chimes the page asks the host for: the bell at the end of a focus block (also the default)
// and the softer break chime. Each plays in-process through GStreamer, from the app's resource
// folder, without the caller waiting; several may sound over each other. A chime that cannot start
// answers a text, and the page then plays its own sound instead.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantle::app {

// "sounds/break.wav" when `kind` is exactly "break", otherwise "sounds/bell.wav". Pure.
std::string_view chime_file(std::string_view kind);

// Shown when no sound device answers (the audio auto-detection found nothing but a silent sink).
inline constexpr std::string_view kNoAudioOutput = "No audio output is available.";

class ChimePlayer {
 public:
  // `sink_factory` names the GStreamer element the sound goes to; the default picks the desktop's
  // audio output. Every chime is looked up in `resources`.
  explicit ChimePlayer(std::filesystem::path resources, std::string sink_factory = "autoaudiosink");

  // Starts the chime for `kind` and returns at once: nullopt when it is playing, else why it is not.
  // Call on the thread whose default main context runs (the main thread): the chime ends there.
  std::optional<std::string> play(std::string_view kind) const;

  // Chimes started and not yet finished, in this process.
  static int playing();

 private:
  std::filesystem::path resources_;
  std::string sink_factory_;
};

}  // namespace vantle::app
