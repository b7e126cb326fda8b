// The drawing policy chosen at start from what the machine has.
#include <gtest/gtest.h>

#include "framework/drawing_policy.h"

namespace vantle::framework {
namespace {

struct Case {
  const char* name;
  DrawingFacts facts;
  DrawingPolicy policy;
};

class DrawingChoiceTable : public ::testing::TestWithParam<Case> {};

TEST_P(DrawingChoiceTable, ChoosesAndSaysWhy) {
  const auto& c = GetParam();
  const DrawingChoice choice = choose_drawing_policy(c.facts);
  EXPECT_EQ(choice.policy, c.policy);
  EXPECT_EQ(choice.reason.rfind("drawing: ", 0), 0u) << choice.reason;
  EXPECT_NE(choice.reason.find(c.policy == DrawingPolicy::Software ? "software" : "GL on demand"), std::string::npos)
      << choice.reason;
  // Drawn in software, frames never go through the GL renderer: it is not set up, and the log says so.
  EXPECT_EQ(choice.gl_renderer, c.policy == DrawingPolicy::OnDemand);
  EXPECT_EQ(choice.reason.find("no GL renderer") != std::string::npos, !choice.gl_renderer) << choice.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DrawingChoiceTable,
    ::testing::Values(Case{"x11_with_gpu", {true, true, false}, DrawingPolicy::OnDemand},
                      Case{"x11_without_gpu", {true, false, false}, DrawingPolicy::Software},
                      Case{"x11_gpu_but_software_forced", {true, true, true}, DrawingPolicy::Software},
                      Case{"wayland_with_gpu", {false, true, false}, DrawingPolicy::OnDemand},
                      Case{"wayland_without_gpu", {false, false, false}, DrawingPolicy::OnDemand}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantle::framework
