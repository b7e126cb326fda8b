#include "main/app_paths.h"

#include <system_error>

namespace vantle::app {

namespace fs = std::filesystem;

fs::path program_from_link_text(std::string_view link_text) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link_text.size() > kDeleted.size() && link_text.ends_with(kDeleted)) {
    link_text.remove_suffix(kDeleted.size());
  }
  return fs::path(std::string(link_text));
}

PathResult running_program() {
  std::error_code ec;
  fs::path link = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {{}, ec.message()};
  return {program_from_link_text(link.native()), {}};
}

PathResult resource_folder() {
  PathResult program = running_program();
  if (!program.ok()) return program;
  return {program.path.parent_path(), {}};
}

}  // namespace vantle::app
