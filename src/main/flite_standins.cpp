#include "main/flite_standins.h"

#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "framework/own_env.h"
#include "main/build_settings.h"

namespace vantle::app {

namespace fs = std::filesystem;

namespace {

struct Search {
  std::string_view name_part;
  bool found = false;
  std::string id{};
};

// The NT_GNU_BUILD_ID note among one loaded object's PT_NOTE segments, in hex.
std::string build_id_of(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const unsigned char*>(info.dlpi_addr + segment.p_vaddr);
    const unsigned char* end = at + segment.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const unsigned char* name = at + sizeof note;
      // Name and descriptor are each padded to 4 bytes: a size of 5 takes (5 + 3) & ~3 = 8.
      const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
      const unsigned char* next = desc + ((note.n_descsz + 3) & ~3u);
      // A note whose sizes run past its segment ends the walk before those bytes are read.
      if (next > end) break;
      // The name size of 4 counts the closing NUL, which memcmp compares as well.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        std::string hex;
        char pair[3];
        for (ElfW(Word) k = 0; k < note.n_descsz; ++k) {
          std::snprintf(pair, sizeof pair, "%02x", desc[k]);
          hex += pair;
        }
        return hex;
      }
      at = next;
    }
  }
  return {};
}

}  // namespace

std::string loaded_build_id(std::string_view name_part) {
  Search search{name_part};
  dl_iterate_phdr(
      +[](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        // Returning 0 goes on to the next object and 1 stops, so the first match decides even when
        // it has no id.
        if (!info->dlpi_name || std::string_view(info->dlpi_name).find(s->name_part) == std::string_view::npos) return 0;
        s->found = true;
        s->id = build_id_of(*info);
        return 1;
      },
      &search);
  return search.id;
}

bool flite_standins_fit(std::string_view made_for, std::string_view loaded, const fs::path& folder) {
  // Two empty ids would compare equal, so emptiness is tested first.
  if (made_for.empty() || made_for != loaded) return false;
  const std::string text = folder.string();
  if (!folder.is_absolute() || text.find(':') != std::string::npos) return false;
  std::error_code error;
  return fs::is_regular_file(folder / "libflite.so.1", error);
}

bool offer_flite_standins(const fs::path& app_folder) {
  const fs::path folder = app_folder / kFliteStandinsFolder;
  if (!flite_standins_fit(flite_standins_build_id(), loaded_build_id("/libwebkit2gtk-4.1.so"), folder)) return false;
  framework::prepend_own_path("LD_LIBRARY_PATH", folder.c_str());
  return true;
}

void withdraw_flite_standins() { framework::unset_own_env("LD_LIBRARY_PATH"); }

}  // namespace vantle::app
