#pragma once
// Where the running copy of the app lives. On Linux the app is one folder: `vantle-desktop`,
// `vantle-apple` and the resources (sounds/, icons/) side by side, in the build tree's app/ folder
// as in an installed copy.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantle::app {

// The name of the main program inside the app folder.
inline constexpr std::string_view kMainProgram = "vantle-desktop";

// A path, or the text of why it could not be had.
struct PathResult {
  std::filesystem::path path;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// The full path of the running program as recorded at start, or the system's description of why it
// is not available. After an update swapped the app folder it names the new copy's program.
PathResult running_program();

// The app's resource folder: the folder holding the running program.
PathResult resource_folder();

}  // namespace vantle::app
