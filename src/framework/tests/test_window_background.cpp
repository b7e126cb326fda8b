// A window wears its page's background before the page draws, instead of the theme's window colour.
// Needs a display: run under tests/with-display.sh.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "framework/app.h"

namespace {

GdkRGBA background_of(GtkWidget* window) {
  GdkRGBA* colour = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, "background-color", &colour,
                        nullptr);
  GdkRGBA out = *colour;
  gdk_rgba_free(colour);
  return out;
}

TEST(WindowBackground, TheWindowTakesThePagesColourOverTheTheme) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  struct Case {
    const char* colour;
  };
  for (const Case& c : {Case{"#0e0e12"}, Case{"#f6f5f2"}, Case{"rgb(1,2,3)"}}) {
    GdkRGBA wanted;
    ASSERT_TRUE(gdk_rgba_parse(&wanted, c.colour));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const GdkRGBA theme = background_of(window);
    vantle::framework::paint_window_background(window, wanted);
    const GdkRGBA got = background_of(window);
    EXPECT_TRUE(gdk_rgba_equal(&got, &wanted)) << c.colour << ": " << gdk_rgba_to_string(&got);
    // Only this window: a fresh one keeps the theme's colour.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const GdkRGBA untouched = background_of(other);
    EXPECT_TRUE(gdk_rgba_equal(&untouched, &theme)) << c.colour;
    gtk_widget_destroy(other);
    gtk_widget_destroy(window);
  }
}

}  // namespace
