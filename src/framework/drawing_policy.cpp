/*
 * Turns facts gathered by the caller into a drawing choice and its log line; expect_x11 is a
 * separate guess that needs no open display.
 */
#include "framework/drawing_policy.h"

namespace vantle::framework {

namespace {

DrawingChoice software(const DrawingFacts& facts, std::string why) {
  DrawingChoice choice{DrawingPolicy::Software, "drawing: software, no GL renderer (" + why + ")", false};
  // A user's own GL setting wins even when the no-GL vendor is present; no_gl then stays false.
  if (facts.gl_set_by_user) {
    choice.reason += "; GL drivers as the environment sets them (GDK_GL or __EGL_VENDOR_LIBRARY_*)";
  } else if (!facts.no_gl_vendor) {
    choice.reason += "; Mesa's GL loaded all the same (no no-GL EGL vendor beside the program)";
  } else {
    choice.no_gl = true;
    choice.reason += "; no GL driver loaded (GDK_GL=disable, EGL through the no-GL vendor)";
  }
  return choice;
}

}  // namespace

DrawingChoice choose_drawing_policy(const DrawingFacts& facts) {
  if (!facts.x11) return {DrawingPolicy::OnDemand, "drawing: GL on demand (not an X11 display)"};
  if (facts.software_gl_forced) return software(facts, "LIBGL_ALWAYS_SOFTWARE is set");
  if (!facts.hardware_gl) return software(facts, "X11 without a GPU render node");
  return {DrawingPolicy::OnDemand, "drawing: GL on demand (X11 with a GPU render node)"};
}

bool expect_x11(std::string_view gdk_backend, bool wayland_socket, std::string_view display) {
  // Only the first listed backend counts: "x11,wayland" gives true, "wayland,x11" false; a leading
  // * falls through to the socket and DISPLAY.
  if (!gdk_backend.empty() && gdk_backend[0] != '*') return gdk_backend.substr(0, 3) == "x11";
  return !wayland_socket && !display.empty();
}

}  // namespace vantle::framework
