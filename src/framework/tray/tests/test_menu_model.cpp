// The menu as dbusmenu data: shortcuts, labels, properties and the layout tree.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tray/menu_model.h"
#include "framework/tray/tray.h"

namespace vantle::framework::tray {
namespace {

struct ShortcutCase {
  std::string accelerator;
  // Empty when the accelerator is expected to give no shortcut, as for an unknown modifier.
  std::vector<std::string> keys;
};

// Names each case by its accelerator in the test list, instead of the case's raw bytes.
void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << '"' << c.accelerator << '"'; }

class AcceleratorToShortcut : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(AcceleratorToShortcut, NamesModifiersThenTheKey) {
  EXPECT_EQ(accelerator_to_shortcut(GetParam().accelerator), GetParam().keys) << GetParam().accelerator;
}

// The rows cover the parsing edges. A single letter comes back in lower case ("Q" gives "q") while
// "F5" keeps its case. In "Ctrl++" the first plus separates and the second is the key, so "Ctrl+"
// has no key and gives an empty list. "Hyper+Q" does have a key, but its unknown modifier empties
// the whole result.
INSTANTIATE_TEST_SUITE_P(
    Accelerators, AcceleratorToShortcut,
    ::testing::Values(ShortcutCase{"CmdOrCtrl+Q", {"Control", "q"}},
                      ShortcutCase{"CommandOrControl+Shift+K", {"Control", "Shift", "k"}},
                      ShortcutCase{"Alt+Meta+K", {"Alt", "Super", "k"}},
                      ShortcutCase{"Ctrl+F5", {"Control", "F5"}},
                      ShortcutCase{"Ctrl++", {"Control", "+"}},
                      ShortcutCase{"Q", {"q"}},
                      ShortcutCase{"", {}},
                      ShortcutCase{"Ctrl+", {}},
                      ShortcutCase{"Hyper+Q", {}}));

TEST(MenuLabel, DoublesUnderscoresSoTheyAreNotMnemonics) {
  EXPECT_EQ(escape_label("Show Vantle"), "Show Vantle");
  // One underscore becomes two and the pair becomes four, so an existing double is not taken as
  // already escaped.
  EXPECT_EQ(escape_label("a_b__c"), "a__b____c");
}

// The separator takes a number too, so the ids are 1 show, 2 separator, 3 toggle and 4 quit.
MenuModel sample() {
  return MenuModel({MenuItem::item("show", "Show_Vantle"), MenuItem::make_separator(),
                    MenuItem::item("toggle", "Pause", false),
                    MenuItem::item("quit", "Quit Vantle", true, "CmdOrCtrl+Q")});
}

std::string print(GVariant* v) {
  // The builders return floating references; sinking makes this function the owner, so the unref
  // below frees the value. Pass only a fresh result that is not used afterwards.
  g_variant_ref_sink(v);
  gchar* s = g_variant_print(v, FALSE);
  std::string out(s);
  g_free(s);
  g_variant_unref(v);
  return out;
}

TEST(MenuModel, LaysOutItemsUnderTheRootInOrder) {
  // The root's properties are empty because "children-display" was not among the names asked for.
  // The inner "@av []" is how GLib prints an empty array inside a variant, where the type must be
  // spelled out.
  EXPECT_EQ(print(sample().layout(0, -1, {"label", "enabled", "type", "shortcut"})),
            "(0, {}, [<(1, {'type': <'standard'>, 'label': <'Show__Vantle'>, 'enabled': <true>}, @av [])>, "
            "<(2, {'type': <'separator'>}, @av [])>, "
            "<(3, {'type': <'standard'>, 'label': <'Pause'>, 'enabled': <false>}, @av [])>, "
            "<(4, {'type': <'standard'>, 'label': <'Quit Vantle'>, 'enabled': <true>, "
            "'shortcut': <[['Control', 'q']]>}, @av [])>])");
}

TEST(MenuModel, DepthZeroGivesTheNodeWithoutChildren) {
  // An empty name list means no filter, so the root shows its "children-display".
  EXPECT_EQ(print(sample().layout(0, 0, {})), "(0, {'children-display': <'submenu'>}, [])");
  EXPECT_EQ(print(sample().layout(3, -1, {"label"})), "(3, {'label': <'Pause'>}, [])");
}

TEST(MenuModel, ChangesTextAndEnabledOnlyOfRealItems) {
  MenuModel m = sample();
  ASSERT_EQ(m.find("toggle"), 3);
  EXPECT_FALSE(m.find("").has_value());  // separators have no id
  EXPECT_FALSE(m.find("nope").has_value());
  EXPECT_TRUE(m.set_text(3, "Resume"));
  EXPECT_FALSE(m.set_text(3, "Resume"));  // unchanged
  EXPECT_TRUE(m.set_enabled(3, true));
  EXPECT_FALSE(m.set_enabled(2, false));  // a separator
  EXPECT_FALSE(m.set_text(99, "x"));
  EXPECT_EQ(print(m.properties(3, {"label", "enabled"})), "{'label': <'Resume'>, 'enabled': <true>}");
  EXPECT_TRUE(m.exists(0));
  EXPECT_FALSE(m.exists(5));
  EXPECT_FALSE(m.exists(-1));
}

TEST(BuiltinIcon, IsAPng) {
  const auto png = builtin_icon_png();
  // Has to stop the test on failure, since the comparison below reads eight bytes from the icon.
  ASSERT_GT(png.size(), 8u);
  const std::uint8_t magic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(magic), std::end(magic), png.begin()));
}

}  // namespace
}  // namespace vantle::framework::tray
