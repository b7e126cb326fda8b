/*
 * Turns shortcut text into an accelerator in one left-to-right pass. shortcut_to_accelerator cuts
 * the text at each plus sign, trims the piece and offers it first to modifier and then to
 * key_name. Modifier tags collect in the order they first appear, and the one key goes last
 * wherever it stood, so "Shift+CmdOrCtrl+Space" gives "<Shift><Control>space" and "K+Alt" gives
 * "<Alt>K". A piece that fits neither lookup ends the parse with nullopt, so no partial
 * accelerator is returned.
 */
#include "framework/shortcut_accel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vantle::framework {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char holding a non-ASCII byte can be,
  // hence the cast.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result views the caller's characters, so it must not outlive them; text that is all spaces
// comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Modifier spellings of the page and their GTK names; on this desktop Command/Meta is the Super key
// and CmdOrCtrl is Control.
std::optional<std::string_view> modifier(const std::string& part) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kModifiers{{
      {"alt", "<Alt>"}, {"option", "<Alt>"}, {"shift", "<Shift>"}, {"ctrl", "<Control>"},
      {"control", "<Control>"}, {"cmdorctrl", "<Control>"}, {"commandorcontrol", "<Control>"},
      {"cmdorcontrol", "<Control>"}, {"commandorctrl", "<Control>"}, {"meta", "<Super>"},
      {"super", "<Super>"}, {"cmd", "<Super>"}, {"command", "<Super>"}, {"win", "<Super>"},
  }};
  // The match is exact and the table is lowercase, so callers pass the part through lower first.
  for (const auto& [name, gtk] : kModifiers)
    if (name == part) return gtk;
  return std::nullopt;
}

std::optional<std::string> key_name(std::string_view part) {
  const std::string l = lower(part);
  if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
  // Two or three characters keep stoi within range; a lone F has already been taken as a letter.
  // "F05" becomes "F5", while "F25" falls through to the table and ends as nullopt.
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), ::isdigit)) {
    const int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  if (l.starts_with("key") && part.size() == 4 && std::isalpha(static_cast<unsigned char>(part[3])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[3]))));
  if (l.starts_with("digit") && part.size() == 6 && std::isdigit(static_cast<unsigned char>(part[5])))
    return std::string(1, part[5]);
  // Named keys: the page's physical key codes (KeyboardEvent.code) and the older spellings.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 53> kKeys{{
      {"space", "space"}, {"enter", "Return"}, {"return", "Return"}, {"tab", "Tab"},
      {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "BackSpace"}, {"delete", "Delete"},
      {"up", "Up"}, {"down", "Down"}, {"left", "Left"}, {"right", "Right"},
      {"arrowup", "Up"}, {"arrowdown", "Down"}, {"arrowleft", "Left"}, {"arrowright", "Right"},
      {"home", "Home"}, {"end", "End"}, {"pageup", "Page_Up"}, {"pagedown", "Page_Down"},
      {"insert", "Insert"}, {"printscreen", "Print"}, {"scrolllock", "Scroll_Lock"}, {"pause", "Pause"},
      {"contextmenu", "Menu"}, {"backquote", "grave"}, {"section", "section"}, {"minus", "minus"},
      {"equal", "equal"}, {"bracketleft", "bracketleft"}, {"bracketright", "bracketright"},
      {"backslash", "backslash"}, {"intlbackslash", "less"}, {"semicolon", "semicolon"},
      {"quote", "apostrophe"}, {"comma", "comma"}, {"period", "period"}, {"slash", "slash"},
      {"numpadadd", "KP_Add"}, {"numpadsubtract", "KP_Subtract"}, {"numpadmultiply", "KP_Multiply"},
      {"numpaddivide", "KP_Divide"}, {"numpaddecimal", "KP_Decimal"}, {"numpadenter", "KP_Enter"},
      {"numpadequal", "KP_Equal"}, {"numpadcomma", "KP_Separator"}, {"plus", "plus"},
      {"capslock", "Caps_Lock"}, {"numlock", "Num_Lock"}, {"intlro", "backslash"}, {"intlyen", "yen"},
      {"help", "Help"}, {"clear", "Clear"},
  }};
  // The length of seven separates the digits from names such as numpadadd, so "Numpad7" becomes
  // "KP_7".
  if (l.starts_with("numpad") && l.size() == 7 && std::isdigit(static_cast<unsigned char>(l[6])))
    return "KP_" + std::string(1, l[6]);
  for (const auto& [name, gtk] : kKeys)
    if (name == l) return std::string(gtk);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shortcut_to_accelerator(std::string_view shortcut) {
  std::string modifiers;
  std::optional<std::string> key;
  std::size_t start = 0;
  // Including the end position makes a trailing plus yield one last empty part, so "Alt+" is
  // refused, as is empty text.
  while (start <= shortcut.size()) {
    auto end = shortcut.find('+', start);
    if (end == std::string_view::npos) end = shortcut.size();
    const auto part = trim(shortcut.substr(start, end - start));
    start = end + 1;
    if (part.empty()) return std::nullopt;
    if (auto m = modifier(lower(part))) {
      // Aliases share a tag, so "Ctrl+Control+K" gives a single <Control>. The angle brackets keep
      // one tag from matching inside another.
      if (modifiers.find(*m) == std::string::npos) modifiers += *m;
      continue;
    }
    if (key) return std::nullopt;
    key = key_name(part);
    if (!key) return std::nullopt;
  }
  if (!key) return std::nullopt;
  return modifiers + *key;
}

}  // namespace vantle::framework
