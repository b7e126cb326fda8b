#pragma once
// Global shortcut texts as the page writes them ("Alt+Meta+K", "CmdOrCtrl+Shift+Space") turned into
// GTK accelerator texts for keybinder ("<Alt><Super>K"). Pure.

#include <optional>
#include <string>
#include <string_view>

namespace vantle::framework {

// nullopt when the text names no key, names two keys, or has a part that is no modifier or key.
std::optional<std::string> shortcut_to_accelerator(std::string_view shortcut);

}  // namespace vantle::framework
