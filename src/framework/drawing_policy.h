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
// Pure: the caller finds out what the machine has.

#include <string>

namespace vantle::framework {

enum class DrawingPolicy {
  OnDemand,  // GL compositing while a page needs it (WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND)
  Software,  // never GL (WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
};

struct DrawingFacts {
  bool x11 = false;                 // the display is an X11 display
  bool hardware_gl = false;         // a GPU render node can be opened
  bool software_gl_forced = false;  // LIBGL_ALWAYS_SOFTWARE is set
};

struct DrawingChoice {
  DrawingPolicy policy;
  std::string reason;         // one line for the log
  bool gl_renderer = true;    // set up the GL (DMA-BUF) renderer (off: WEBKIT_DISABLE_DMABUF_RENDERER)
};

DrawingChoice choose_drawing_policy(const DrawingFacts& facts);

}  // namespace vantle::framework
