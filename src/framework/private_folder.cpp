#include "framework/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantle::framework {

bool make_private_folder(const std::string& path) {
  if (path.empty()) return false;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (!S_ISDIR(existing.st_mode)) return false;
    if ((existing.st_mode & 077) != 0 && existing.st_uid == ::getuid()) ::chmod(path.c_str(), existing.st_mode & 0700);
    return true;
  }
  // Each missing folder from the top down, with the mode given rather than the process's mask.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) == 0)
      ::chmod(folder.c_str(), 0700);  // the mask may have taken more than that
    else if (errno != EEXIST)
      return false;
    if (at == std::string::npos) break;
  }
  return ::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
}

}  // namespace vantle::framework
