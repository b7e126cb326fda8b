/*
 * Checks how a page's shortcut text, such as Alt+Meta+K, is turned into an accelerator with
 * angle-bracketed modifiers, or refused. The one parameterised test runs once for each row of the
 * table at the end and holds the translator's answer against that row. Rows share no state, so a
 * new spelling needs only a new row.
 */
#include <gtest/gtest.h>

#include "framework/shortcut_accel.h"

namespace vantle::framework {
namespace {

struct Case {
  const char* shortcut;
  const char* accelerator;  // null: refused
};

class ShortcutAccelerator : public ::testing::TestWithParam<Case> {};

TEST_P(ShortcutAccelerator, TranslatesThePagesSpelling) {
  const auto got = shortcut_to_accelerator(GetParam().shortcut);
  // An empty answer never equals a string, so a wrong refusal fails here without being read. In
  // the other branch the answer is read only for the failure message, which is built only when
  // there is one.
  if (GetParam().accelerator) EXPECT_EQ(got, std::string(GetParam().accelerator));
  else EXPECT_FALSE(got) << *got;
}

// Case and spaces around a part don't matter, and a repeated modifier counts once. Refused are a
// shortcut with no key (Alt+Meta), with two keys (Alt+K+J) or with an empty part (Alt++K), and
// names just past a known one, such as F25, Numpad12 and Backquotes.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutAccelerator,
                         ::testing::Values(Case{"Alt+Meta+K", "<Alt><Super>K"},
                                           Case{"CmdOrCtrl+Shift+Space", "<Control><Shift>space"},
                                           Case{"Control+Alt+KeyP", "<Control><Alt>P"},
                                           Case{"shift+f12", "<Shift>F12"}, Case{"Alt+Digit5", "<Alt>5"},
                                           Case{"Alt + k", "<Alt>K"}, Case{"K", "K"},
                                           Case{"Alt+Alt+K", "<Alt>K"}, Case{"Alt+Meta", nullptr},
                                           Case{"Alt+K+J", nullptr}, Case{"Alt++K", nullptr}, Case{"", nullptr},
                                           Case{"Alt+<Super>K", nullptr}, Case{"F25", nullptr},
                                           Case{"Ctrl+Backquote", "<Control>grave"},
                                           Case{"Super+Section", "<Super>section"},
                                           Case{"Ctrl+ArrowUp", "<Control>Up"}, Case{"Alt+F24", "<Alt>F24"},
                                           Case{"Ctrl+Numpad7", "<Control>KP_7"},
                                           Case{"Ctrl+NumpadAdd", "<Control>KP_Add"},
                                           Case{"Ctrl+Alt+Quote", "<Control><Alt>apostrophe"},
                                           Case{"Ctrl+BracketLeft", "<Control>bracketleft"},
                                           Case{"Ctrl+Slash", "<Control>slash"}, Case{"Ctrl+Period", "<Control>period"},
                                           Case{"Ctrl+Comma", "<Control>comma"}, Case{"Ctrl+Minus", "<Control>minus"},
                                           Case{"Ctrl+Equal", "<Control>equal"}, Case{"Ctrl+Semicolon", "<Control>semicolon"},
                                           Case{"Ctrl+Backslash", "<Control>backslash"},
                                           Case{"Ctrl+Numpad12", nullptr}, Case{"Ctrl+Backquotes", nullptr}));

}  // namespace
}  // namespace vantle::framework
