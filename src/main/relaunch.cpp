/*
 * Works out where the running program lies, starts a detached shell that runs it again after this
 * process ends, and only then asks for the exit. That order matters: every failure returns before
 * the exit is posted.
 */
#include "main/relaunch.h"

#include <unistd.h>

#include "framework/main_thread.h"

namespace vantle::app {

namespace fs = std::filesystem;

std::optional<fs::path> find_app_bundle(const fs::path& program) {
  for (fs::path p = program; !p.empty(); p = p.parent_path()) {
    // For /a/X.app/Contents/MacOS/p this tests p, MacOS and Contents, then returns /a/X.app.
    if (p.extension() == ".app") return p;
    // The root is its own parent, so the loop would never end without this; a relative path ends
    // on an empty parent instead.
    if (p == p.parent_path()) break;  // the root
  }
  return std::nullopt;
}

std::optional<fs::path> find_app_folder(const fs::path& program) {
  if (auto bundle = find_app_bundle(program)) return bundle;
  if (program.is_absolute() && program.filename() == kMainProgram) return program.parent_path();
  return std::nullopt;
}

std::vector<std::string> relaunch_command(const fs::path& program, pid_t wait_for,
                                          std::string_view shell) {
  return framework::start_after_exit_command({program.string()}, wait_for, shell);
}

framework::Reply relaunch_fresh(const RelaunchContext& context) {
  PathResult program = context.program();
  if (!program.ok()) return framework::Reply::failure(program.error);
  // The folder is only a condition; the relauncher gets the program's own path.
  if (!find_app_folder(program.path)) return framework::Reply::failure(std::string(kNotInstalled));
  const pid_t self = context.wait_for != 0 ? context.wait_for : getpid();
  if (auto error = start_detached(relaunch_command(program.path, self, context.shell))) {
    return framework::Reply::failure(*error);
  }
  // Not at once: the dispatcher sends this body's reply after it returns, and it must reach the page
  // before the loop ends.
  if (context.request_exit) framework::post_to_main_later(context.request_exit);
  return framework::Reply::success();
}

}  // namespace vantle::app
