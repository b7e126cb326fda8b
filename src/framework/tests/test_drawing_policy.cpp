// The drawing policy chosen at start from what the machine has, and whether any GL driver is loaded.
#include <gtest/gtest.h>

#include "framework/drawing_policy.h"

namespace vantle::framework {
namespace {

// One machine and what is expected of it; the name becomes the test's suffix, so it must be unique
// and use letters, digits and underscores.
struct Case {
  const char* name;
  DrawingFacts facts;
  DrawingPolicy policy;
  bool no_gl;  // GDK_GL=disable and the no-GL EGL vendor
};

class DrawingChoiceTable : public ::testing::TestWithParam<Case> {};

TEST_P(DrawingChoiceTable, ChoosesAndSaysWhy) {
  const auto& c = GetParam();
  const DrawingChoice choice = choose_drawing_policy(c.facts);
  EXPECT_EQ(choice.policy, c.policy);
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(choice.reason.rfind("drawing: ", 0), 0u) << choice.reason;
  EXPECT_NE(choice.reason.find(c.policy == DrawingPolicy::Software ? "software" : "GL on demand"), std::string::npos)
      << choice.reason;
  // Drawn in software, frames never go through the GL renderer: it is not set up, and the log says so.
  EXPECT_EQ(choice.gl_renderer, c.policy == DrawingPolicy::OnDemand);
  // Comparing the two truth values checks both directions: the words must appear without a GL
  // renderer and must be absent with one.
  EXPECT_EQ(choice.reason.find("no GL renderer") != std::string::npos, !choice.gl_renderer) << choice.reason;
  // No GL driver only where nothing draws with GL, and the log says whether one is loaded.
  EXPECT_EQ(choice.no_gl, c.no_gl);
  EXPECT_EQ(choice.reason.find("no GL driver loaded") != std::string::npos, c.no_gl) << choice.reason;
}

//                                      x11    gpu    forced user's vendor
constexpr DrawingFacts kX11Gpu{true, true, false, false, true};
// Differs from the facts above only in having no GPU, which alone moves the expected choice from
// on demand to software with no GL driver.
constexpr DrawingFacts kX11NoGpu{true, false, false, false, true};

// On X11, software is expected when there is no GPU or when it is forced. no_gl then also needs
// the user to have left GL unset and the vendor library to be present: {true, false, false, true,
// true} still gives software, but no_gl is false. Both Wayland rows expect on demand, with or
// without a GPU.
INSTANTIATE_TEST_SUITE_P(
    Machines, DrawingChoiceTable,
    ::testing::Values(Case{"x11_with_gpu", kX11Gpu, DrawingPolicy::OnDemand, false},
                      Case{"x11_without_gpu", kX11NoGpu, DrawingPolicy::Software, true},
                      Case{"x11_gpu_but_software_forced", {true, true, true, false, true}, DrawingPolicy::Software, true},
                      Case{"x11_without_gpu_user_set_gl", {true, false, false, true, true}, DrawingPolicy::Software, false},
                      Case{"x11_without_gpu_no_vendor_library", {true, false, false, false, false}, DrawingPolicy::Software,
                           false},
                      Case{"x11_forced_user_set_gl", {true, true, true, true, true}, DrawingPolicy::Software, false},
                      Case{"wayland_with_gpu", {false, true, false, false, true}, DrawingPolicy::OnDemand, false},
                      Case{"wayland_without_gpu", {false, false, false, false, true}, DrawingPolicy::OnDemand, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// These are software cases that keep a GL driver; each must name its own cause, the user's
// settings or the absent vendor library.
TEST(DrawingChoice, SaysWhyAGlDriverIsLoadedInSoftware) {
  EXPECT_NE(choose_drawing_policy({true, false, false, true, true}).reason.find("as the environment sets them"),
            std::string::npos);
  EXPECT_NE(choose_drawing_policy({true, false, false, false, false}).reason.find("no no-GL EGL vendor"),
            std::string::npos);
}

struct DisplayCase {
  const char* name;
  const char* gdk_backend;
  bool wayland_socket;
  const char* display;
  bool x11;
};

class ExpectedDisplayTable : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ExpectedDisplayTable, GuessesGtksDisplayBeforeItOpens) {
  const auto& c = GetParam();
  EXPECT_EQ(expect_x11(c.gdk_backend, c.wayland_socket, c.display), c.x11);
}

// The first backend in the list decides: "x11,wayland" expects X11 and "wayland,x11" does not,
// with the same socket and display. With "*" a Wayland socket wins, and without one the X display
// is used.
INSTANTIATE_TEST_SUITE_P(
    Environments, ExpectedDisplayTable,
    ::testing::Values(DisplayCase{"x_server_only", "", false, ":1", true},
                      DisplayCase{"wayland_socket_wins_by_default", "", true, ":1", false},
                      DisplayCase{"no_display_at_all", "", false, "", false},
                      DisplayCase{"backend_x11_despite_wayland", "x11", true, ":1", true},
                      DisplayCase{"backend_list_x11_first", "x11,wayland", true, ":1", true},
                      DisplayCase{"backend_wayland", "wayland", false, ":1", false},
                      DisplayCase{"backend_wayland_then_x11", "wayland,x11", true, ":1", false},
                      DisplayCase{"backend_any_is_the_default_order", "*", true, ":1", false},
                      DisplayCase{"backend_any_without_wayland", "*", false, ":1", true}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantle::framework
