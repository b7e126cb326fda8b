#include "main/app_paths.h"

#include <system_error>

#include "framework/start_after_exit.h"

namespace vantle::app {

namespace fs = std::filesystem;

PathResult running_program() {
  // Recorded at start, so that an update swapped in over the app folder does not move it.
  const std::string recorded = framework::program_path();
  if (!recorded.empty()) return {fs::path(recorded), {}};
  std::error_code ec;
  fs::path link = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {{}, ec.message()};
  return {fs::path(framework::program_from_link_text(link.native())), {}};
}

PathResult resource_folder() {
  PathResult program = running_program();
  if (!program.ok()) return program;
  return {program.path.parent_path(), {}};
}

}  // namespace vantle::app
