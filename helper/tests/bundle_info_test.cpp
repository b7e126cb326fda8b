// The bundle information embedded in the built program: read out of its ".vantle_info" ELF
// section and compared, key by key, with the texts the user is shown when asked for access.

#include "support.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace vantle::apple::testing {
namespace {

struct Section {
  std::string bytes;
  std::uint64_t flags = 0;
};

// One section of a 64-bit ELF file in this machine's byte order, by name; nothing when it has none.
std::optional<Section> elf_section(const std::string& file, const std::string& name) {
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
  auto section_header = [&](std::size_t index) -> std::optional<Elf64_Shdr> {
    const std::uint64_t at = header.e_shoff + index * header.e_shentsize;
    if (header.e_shentsize < sizeof(Elf64_Shdr) || index >= header.e_shnum || at + sizeof(Elf64_Shdr) > file.size()) {
      return std::nullopt;
    }
    Elf64_Shdr section;
    std::memcpy(&section, file.data() + at, sizeof section);
    return section;
  };
  auto in_file = [&](const Elf64_Shdr& s) { return s.sh_offset <= file.size() && s.sh_size <= file.size() - s.sh_offset; };
  const auto names = section_header(header.e_shstrndx);
  if (!names || !in_file(*names)) return std::nullopt;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const auto section = section_header(i);
    if (!section || section->sh_name >= names->sh_size) return std::nullopt;
    const char* own = file.data() + names->sh_offset + section->sh_name;
    if (name != std::string(own, strnlen(own, names->sh_size - section->sh_name))) continue;
    if (section->sh_type == SHT_NOBITS || !in_file(*section)) return std::nullopt;
    return Section{file.substr(section->sh_offset, section->sh_size), section->sh_flags};
  }
  return std::nullopt;
}

TEST(BundleInfo, TheProgramCarriesItsIdentityAndTheUsageTexts) {
  const auto section = elf_section(read_file(helper_path()), ".vantle_info");
  ASSERT_TRUE(section) << "no .vantle_info section in " << helper_path();
  // Loaded with the program, so stripping it for a package keeps it.
  EXPECT_TRUE(section->flags & SHF_ALLOC);

  const std::string& plist = section->bytes;
  EXPECT_EQ(plist.find('\0'), std::string::npos) << "the list is text only";
  EXPECT_EQ(plist.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << plist;
  const std::string opening = "<plist version=\"1.0\">\n<dict>\n";
  const std::string closing = "</dict>\n</plist>\n";
  const auto dict_start = plist.find(opening);
  ASSERT_NE(dict_start, std::string::npos) << plist;
  ASSERT_GE(plist.size(), closing.size());
  ASSERT_EQ(plist.substr(plist.size() - closing.size()), closing) << plist;
  const std::string dict = plist.substr(dict_start + opening.size(),
                                        plist.size() - closing.size() - dict_start - opening.size());

  // The dictionary: key and text pairs and nothing else, no key twice.
  std::map<std::string, std::string> entries;
  const std::regex pair(R"(\s*<key>([^<]*)</key>\s*<string>([^<]*)</string>\s*)");
  std::size_t covered = 0;
  for (std::sregex_iterator it(dict.begin(), dict.end(), pair), end; it != end; ++it) {
    EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "stray text before " << it->str();
    covered = static_cast<std::size_t>(it->position() + it->length());
    EXPECT_TRUE(entries.emplace((*it)[1], (*it)[2]).second) << "key twice: " << (*it)[1];
  }
  EXPECT_EQ(covered, dict.size()) << "stray text after the last pair: " << dict.substr(covered);

  const std::string reminders = "Vantle shows your reminder lists as boards and keeps the two in sync.";
  const std::string calendars =
      "Vantle shows your calendar events so you can turn them into tasks, and can add finished sessions to a calendar.";
  const std::map<std::string, std::string> expected{
      {"CFBundleIdentifier", "com.vantle.desktop.apple"},
      {"CFBundleName", "Vantle"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"NSRemindersUsageDescription", reminders},
      {"NSRemindersFullAccessUsageDescription", reminders},
      {"NSCalendarsUsageDescription", calendars},
      {"NSCalendarsFullAccessUsageDescription", calendars},
      {"NSLocalNetworkUsageDescription", "Vantle shows your timer on a BUSY Bar on your desk, over USB or your Wi-Fi."},
  };
  EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace vantle::apple::testing
