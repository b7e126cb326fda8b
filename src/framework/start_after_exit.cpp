/*
 * Builds the command of a waiting shell, finds the path of the running program and launches a
 * command that outlives this process. program_path reads the link once and passes it through
 * program_from_link_text. start_after_exit_command only assembles strings, while start_detached
 * takes such a list, program first, and does the launching.
 */
#include "framework/start_after_exit.h"

#include "framework/own_env.h"

#include <sys/stat.h>

#include <memory>

#include <glib.h>

namespace vantle::framework {

std::vector<std::string> start_after_exit_command(const std::vector<std::string>& argv, pid_t wait_for,
                                                  std::string_view shell) {
  std::vector<std::string> command{std::string(shell), "-c", std::string(kStartAfterExitScript)};
  // After -c and the script, the shell takes the next word as $0 and the rest from $1. For
  // {"/a/b", "-x"} and pid 42 the list ends in "/a/b", "42", "-x".
  command.push_back(argv.empty() ? std::string() : argv.front());
  command.push_back(std::to_string(wait_for));
  if (!argv.empty()) command.insert(command.end(), argv.begin() + 1, argv.end());
  return command;
}

std::string program_from_link_text(std::string_view link_text) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link_text.size() > kDeleted.size() && link_text.ends_with(kDeleted)) {
    link_text.remove_suffix(kDeleted.size());
  }
  return std::string(link_text);
}

std::string program_path() {
  // The static is filled on the first call, and a failed read is kept as well: later calls return
  // the same empty text.
  static const std::string recorded = [] {
    GError* error = nullptr;
    gchar* link = g_file_read_link("/proc/self/exe", &error);
    if (error) g_error_free(error);
    if (!link) return std::string();
    std::string path = program_from_link_text(link);
    g_free(link);
    return path;
  }();
  return recorded;
}

std::optional<std::string> start_detached(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the child through an intermediate process, so it
  // is nobody's zombie here and lives on after this process ends.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  GError* raw_error = nullptr;
  char** env = environ_for_others();
  // The new copy starts under the mask the app started with (it sets its own again).
  static mode_t mask;
  // The setup lambda captures nothing, as a C function pointer requires, so the mask reaches it
  // through static storage.
  mask = umask_for_others();
  const bool started = g_spawn_async(nullptr, raw.data(), env, flags, +[](gpointer) { ::umask(mask); }, nullptr,
                                     nullptr, &raw_error);
  g_strfreev(env);
  if (!started) {
    std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, &g_error_free);
    return error ? std::string(error->message) : std::string("The program could not be started.");
  }
  return std::nullopt;
}

}  // namespace vantle::framework
