#pragma once
// The app's compiled-in configuration: product, windows, content security policy, the permission table
// by window label with the URL patterns of the opener, the bundle's resources and the embedded page.
// Read once at start-up by the framework; nothing else reads it directly.

#include <span>
#include <string_view>
#include <vector>

#include "framework/app_config.h"
#include "framework/assets.h"

namespace vantle::app {

inline constexpr std::string_view kProductName = "Vantle";
// The version: VANTLE_VERSION at configure time (built_version(), main/build_settings.h).
inline constexpr std::string_view kIdentifier = "com.vantle.desktop";
inline constexpr std::string_view kShortDescription = "Vantle — pomodoro time tracking for people who bill hours";
inline constexpr std::string_view kMainProgram = "vantle-desktop";

// Bundle resources, relative to the app folder.
inline constexpr std::string_view kBellSound = "sounds/bell.wav";
inline constexpr std::string_view kBreakSound = "sounds/break.wav";
inline constexpr std::string_view kHelperProgram = "vantle-apple";  // next to the main program

// The three windows that exist from the start.
std::vector<framework::WindowConfig> window_configs();
// A team window (created at run time): label "team-<id>", page "index.html#team=<id>".
framework::WindowConfig team_window_config(std::uint64_t workspace_id, std::string_view title);

std::vector<framework::CspDirective> content_security_policy();

// Which window may call which plug-in command, and which URLs the opener accepts from it.
const framework::PermissionTable& permission_table();

// The built web UI (generated at build time from ui/dist).
std::span<const framework::Asset> embedded_assets();

// Everything above, as the framework takes it.
framework::AppConfig build_config();

}  // namespace vantle::app
