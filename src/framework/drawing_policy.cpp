#include "framework/drawing_policy.h"

namespace vantle::framework {

DrawingChoice choose_drawing_policy(const DrawingFacts& facts) {
  if (!facts.x11) return {DrawingPolicy::OnDemand, "drawing: GL on demand (not an X11 display)"};
  if (facts.software_gl_forced)
    return {DrawingPolicy::Software, "drawing: software, no GL renderer (LIBGL_ALWAYS_SOFTWARE is set)", false};
  if (!facts.hardware_gl)
    return {DrawingPolicy::Software, "drawing: software, no GL renderer (X11 without a GPU render node)", false};
  return {DrawingPolicy::OnDemand, "drawing: GL on demand (X11 with a GPU render node)"};
}

}  // namespace vantle::framework
