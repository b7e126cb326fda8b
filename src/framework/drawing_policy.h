#pragma once
// How the web views draw, decided once when the app starts.
//
// Under X11 without a hardware GL device the GL compositor only adds a software GL layer (Mesa's
// llvmpipe) between the page and the screen: more than 100 MB of layer buffers and about 100 ms before
// the first page starts, for pages that barely animate. There the pages are drawn in software, and
// the GL (DMA-BUF) renderer that shows composited frames is not set up either: setting it up loads and
// starts Mesa in the app's own process for 100-150 ms before the first web process can start, for a
// renderer that software drawing never uses. With a hardware GL device, or outside X11, WebKit
// composites on demand through that renderer.
//
// Drawn in software, no GL driver is loaded at all: GTK's GL is switched off (GDK_GL=disable) and EGL
// is answered by the no-GL vendor beside the program (no_gl/egl_vendor.c), whose displays have no
// configurations. Otherwise GTK opening the display and WebKit initialising its EGL display load
// Mesa's software driver with LLVM in the app's process and in the web process (≈ 15 MB each) for
// displays nothing draws with. Not when the user chose GL settings of their own, or when the vendor
// library is missing.
//
// Pure: the caller finds out what the machine has.

#include <string>
#include <string_view>

namespace vantle::framework {

enum class DrawingPolicy {
  OnDemand,  // GL compositing while a page needs it (WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND)
  Software,  // never GL (WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
};

struct DrawingFacts {
  bool x11 = false;                 // the display is an X11 display
  bool hardware_gl = false;         // a GPU render node can be opened
  bool software_gl_forced = false;  // LIBGL_ALWAYS_SOFTWARE is set
  bool gl_set_by_user = false;      // GDK_GL or an EGL vendor choice (__EGL_VENDOR_LIBRARY_*) is set
  bool no_gl_vendor = false;        // the no-GL EGL vendor library is beside the program
};

struct DrawingChoice {
  DrawingPolicy policy;
  std::string reason;         // one line for the log
  bool gl_renderer = true;    // set up the GL (DMA-BUF) renderer (off: WEBKIT_DISABLE_DMABUF_RENDERER)
  bool no_gl = false;         // load no GL driver: GDK_GL=disable, EGL through the no-GL vendor
};

DrawingChoice choose_drawing_policy(const DrawingFacts& facts);

// Whether GTK will open an X11 display, known before it does (GTK's GL is set up as the display opens,
// so GDK_GL must be decided first): GDK_BACKEND when set, else X11 when no Wayland socket answers and
// DISPLAY is set. The choice is made again on the opened display; a guess that was wrong is undone
// where it still can be (the EGL vendor) and logged.
bool expect_x11(std::string_view gdk_backend, bool wayland_socket, std::string_view display);

}  // namespace vantle::framework
