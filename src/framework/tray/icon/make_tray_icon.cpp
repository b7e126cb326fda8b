// Draws the built-in menu-bar icon at build time: a 64x64 stopwatch as a template image (black on
// transparency), written as a PNG file and as a C++ source holding the PNG's bytes.
//
//   make_tray_icon <out.cpp> <out.png>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

constexpr int kSize = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges

double dist_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

// True where the glyph covers the point (x, y) in pixel units.
bool inside(double x, double y) {
  const double cx = 32, cy = 36;
  const double r = std::hypot(x - cx, y - cy);
  if (r >= 19 && r <= 25) return true;                                    // the dial's ring
  if (x >= 27 && x <= 37 && y >= 3 && y <= 8) return true;                // the crown
  if (x >= 30 && x <= 34 && y >= 8 && y <= 12) return true;               // the stem
  if (dist_to_segment(x, y, 47, 14, 51, 18) <= 2.2) return true;          // the side button
  if (dist_to_segment(x, y, cx, cy, cx + 8.5, cy - 10) <= 2.4) return true;  // the hand
  if (r <= 3.6) return true;                                              // the hub
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_tray_icon <out.cpp> <out.png>\n");
    return 2;
  }
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
      guchar* p = px + y * stride + x * 4;
      p[0] = p[1] = p[2] = 0;
      p[3] = static_cast<guchar>((hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  gchar* buf = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pb, &buf, &len, "png", &err, "compression", "9", nullptr)) {
    std::fprintf(stderr, "make_tray_icon: %s\n", err ? err->message : "could not encode the PNG");
    return 1;
  }
  std::ofstream png(argv[2], std::ios::binary);
  png.write(buf, static_cast<std::streamsize>(len));
  std::ofstream cpp(argv[1]);
  cpp << "// Made by make_tray_icon at build time.\n"
         "#include \"framework/tray/tray.h\"\n\n"
         "namespace vantle::framework::tray {\n"
         "namespace {\n"
         "const std::uint8_t kIcon[] = {";
  for (gsize i = 0; i < len; ++i) {
    if (i % 16 == 0) cpp << "\n  ";
    cpp << static_cast<unsigned>(static_cast<unsigned char>(buf[i])) << ",";
  }
  cpp << "\n};\n}  // namespace\n\n"
         "std::span<const std::uint8_t> builtin_icon_png() { return kIcon; }\n\n"
         "}  // namespace vantle::framework::tray\n";
  g_free(buf);
  g_object_unref(pb);
  return png && cpp ? 0 : 1;
}
