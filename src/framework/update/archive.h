#pragma once
// Unpacking an update archive (tar.gz) into an empty folder. Only plain files and folders with
// relative paths are taken: an absolute path, a ".." part, a link, a device, a pipe or a socket
// refuses the whole archive, and the archive must hold each required program at its top.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework::update {

struct UnpackLimits {
  std::uint64_t total_bytes = 2ull * 1024 * 1024 * 1024;  // unpacked size
  std::size_t entries = 100000;
};

// The entry's path made safe to place under the destination ("./" parts dropped), or nothing when
// it is absolute, climbs with "..", or is empty. Pure.
std::optional<std::string> clean_entry_path(std::string_view path);

// Unpacks `archive` into `destination` (an existing empty folder). Nothing on success; else the
// refusal's text (the folder may then hold part of the archive: the caller removes it).
std::optional<std::string> unpack_update(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                         const std::vector<std::string>& required_programs,
                                         UnpackLimits limits = {});

}  // namespace vantle::framework::update
