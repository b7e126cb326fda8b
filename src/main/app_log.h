#pragma once
// The program's own log, "vantle.log" in the app's log folder (diag/log.h): the start of each copy,
// how its pages draw and every message the program and the libraries it runs on log through GLib
// (GTK, WebKit, the app's own notes), and how it ended. Each line also goes where it went before
// (standard error, or the journal), so a terminal shows what the file keeps.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glib.h>

#include "diag/log.h"

namespace vantle::app {

// Points the app's log into `folder` (made when missing; without a folder, or when it cannot be
// made, the log stays silent), sends GLib's messages to it too and notes the start of this copy.
// Once per process, before anything is logged.
void start_app_log(const std::optional<std::filesystem::path>& folder, std::string_view version);

// A line of the program's own: to standard error as "vantle: <text>" and to the app's log.
void note(diag::LogLevel level, std::string_view text);

// The line a GLib message leaves in the app's log, with its level; nullopt for the debug and
// informational messages GLib itself keeps quiet about. The domain, when there is one, leads.
std::optional<std::pair<diag::LogLevel, std::string>> glib_log_entry(GLogLevelFlags level, std::string_view domain,
                                                                     std::string_view message);

}  // namespace vantle::app
