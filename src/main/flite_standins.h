#pragma once
// The speech synthesizer's stand-ins for WebKit's web and network processes (cmake/FliteStandins.cmake
// makes them from the libwebkit2gtk the build links, into the app folder's flite-standins/). The app's
// pages never speak, but libwebkit2gtk names flite's libraries as needed, so each process would map
// them and write to ≈ 3 MB of their relocated data; with the folder first on their loader's search
// path they map one small library instead (a page that asked would find flite's voice names, silent).
// Offered only to a libwebkit2gtk the stand-ins were made for (its GNU build-id), so a WebKit that takes
// something else from flite never starts with them. The app's own process loaded flite before its code
// ran and keeps it.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantle::app {

// The stand-ins' folder inside the app folder.
inline constexpr std::string_view kFliteStandinsFolder = "flite-standins";

// The GNU build-id, in hex, of the object loaded in this process whose file name contains `name_part`
// (the first such); empty when no loaded object matches or it carries none.
std::string loaded_build_id(std::string_view name_part);

// Whether the stand-ins in `folder` may be given to WebKit's processes: made for (`made_for`, empty when
// this build made none) the libwebkit2gtk this process loaded (`loaded`), and there, as an absolute
// folder the loader's search path can name (no ':').
bool flite_standins_fit(std::string_view made_for, std::string_view loaded, const std::filesystem::path& folder);

// Puts the app folder's stand-ins first on the loader's search path of the processes WebKit starts from
// now on, when they fit the loaded libwebkit2gtk. Returns whether it did. Every other program the app
// starts gets the path as it was (framework/own_env.h), and so do the children of WebKit's processes
// (the stand-in takes its folder back off as it loads).
bool offer_flite_standins(const std::filesystem::path& app_folder);

// Takes the folder back off this process's search path once WebKit's processes have started, so that a
// later start of them meets the real libraries (a WebKit the system updated meanwhile included).
void withdraw_flite_standins();

}  // namespace vantle::app
