/*
 * Feeds the app's log from two sides: GLib messages reach it through write_both, installed as
 * GLib's writer, and the app's own lines through note(). glib_log_entry decides which GLib
 * messages are kept and in what form. start_app_log has to run first, since it sets the file path
 * and the writer.
 */
#include "main/app_log.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "framework/private_folder.h"

namespace vantle::app {
namespace {

GLogWriterOutput write_both(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  std::string_view domain, message;
  for (gsize i = 0; i < count; ++i) {
    const auto& field = fields[i];
    if (field.value == nullptr) continue;
    const auto* text = static_cast<const char*>(field.value);
    // GLib marks a NUL-terminated value with a negative length; other values carry their byte
    // count and need not end in NUL.
    const std::string_view value = field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
    if (std::strcmp(field.key, "MESSAGE") == 0) message = value;
    else if (std::strcmp(field.key, "GLIB_DOMAIN") == 0) domain = value;
  }
  if (auto entry = glib_log_entry(level, domain, message)) diag::app_log().write(entry->first, entry->second);
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

std::optional<std::pair<diag::LogLevel, std::string>> glib_log_entry(GLogLevelFlags level, std::string_view domain,
                                                                     std::string_view message) {
  diag::LogLevel kept;
  // The level is a bit mask that can carry flags as well, so bits are tested, not compared. A
  // warning "a\nb" from domain "Gtk" gives Warn and "Gtk: a b".
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) kept = diag::LogLevel::Warn;
  else if (level & G_LOG_LEVEL_MESSAGE) kept = diag::LogLevel::Info;
  else return std::nullopt;
  std::string text;
  if (!domain.empty()) {
    text.append(domain);
    text += ": ";
  }
  text.append(message);
  // One line per message: a message of several lines keeps them, joined.
  for (auto& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return std::pair{kept, std::move(text)};
}

void start_app_log(const std::optional<std::filesystem::path>& folder, std::string_view version) {
  if (folder) {
    framework::make_private_folder(folder->string());
    diag::app_log().set_path(*folder / diag::kAppLogFileName);
  }
  // GLib accepts a writer only once per process. The path, if there is a folder, is already set by
  // now, so the first message caught has a file to go to.
  g_log_set_writer_func(write_both, nullptr, nullptr);
  diag::app_log().write(diag::LogLevel::Info,
                        "Vantle " + std::string(version) + " started (process " + std::to_string(::getpid()) + ")");
}

void note(diag::LogLevel level, std::string_view text) {
  std::fprintf(stderr, "vantle: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  diag::app_log().write(level, text);
}

}  // namespace vantle::app
