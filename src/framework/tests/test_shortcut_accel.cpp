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
  if (GetParam().accelerator) EXPECT_EQ(got, std::string(GetParam().accelerator));
  else EXPECT_FALSE(got) << *got;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortcutAccelerator,
                         ::testing::Values(Case{"Alt+Meta+K", "<Alt><Super>K"},
                                           Case{"CmdOrCtrl+Shift+Space", "<Control><Shift>space"},
                                           Case{"Control+Alt+KeyP", "<Control><Alt>P"},
                                           Case{"shift+f12", "<Shift>F12"}, Case{"Alt+Digit5", "<Alt>5"},
                                           Case{"Alt + k", "<Alt>K"}, Case{"K", "K"},
                                           Case{"Alt+Alt+K", "<Alt>K"}, Case{"Alt+Meta", nullptr},
                                           Case{"Alt+K+J", nullptr}, Case{"Alt++K", nullptr}, Case{"", nullptr},
                                           Case{"Alt+<Super>K", nullptr}, Case{"F25", nullptr}));

}  // namespace
}  // namespace vantle::framework
