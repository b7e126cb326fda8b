/*
 * Answers `system_idle_seconds` from a source chosen at start-up: an X server's screen-saver
 * counter or a number in a file. Sources report failure as NaN, and the command body turns that,
 * or an exception, into 0 through idle_seconds_answer. The bound lambda shares ownership of the
 * source, which therefore lives as long as the binding.
 */
#include "main/idle.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>

// Xlib's headers define macros such as None, Bool and Status: they stay inside this file.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace vantle::app {

double idle_seconds_answer(double raw) {
  // NaN and infinity fail isfinite, and -3 fails the second test; all become 0, while 1.5 passes
  // unchanged.
  return std::isfinite(raw) && raw > 0 ? raw : 0.0;
}

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

class X11IdleSource final : public IdleSource {
 public:
  explicit X11IdleSource(std::string display_name) : display_name_(std::move(display_name)) {}
  X11IdleSource(const X11IdleSource&) = delete;
  X11IdleSource& operator=(const X11IdleSource&) = delete;

  double seconds_since_input() override {
    // A failed open is not remembered, so the next reading tries again.
    if (!open()) return std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<XScreenSaverInfo, XFreer> info(XScreenSaverAllocInfo());
    if (!info) return std::numeric_limits<double>::quiet_NaN();
    if (XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), info.get()) == 0) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    // The extension counts milliseconds: 1500 becomes 1.5.
    return static_cast<double>(info->idle) / 1000.0;
  }

 private:
  // A display with the extension, opened once; false while there is none.
  bool open() {
    if (display_) return true;
    // A null name makes Xlib read $DISPLAY. Until the extension is confirmed the connection
    // belongs to this local, so the early return below closes it.
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str()));
    if (!display) return false;
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display.get(), &event_base, &error_base)) return false;
    display_ = std::move(display);
    return true;
  }

  std::string display_name_;
  std::unique_ptr<Display, DisplayCloser> display_;
};

}  // namespace

namespace {

class FileIdleSource final : public IdleSource {
 public:
  explicit FileIdleSource(std::filesystem::path path) : path_(std::move(path)) {}

  double seconds_since_input() override {
    std::ifstream in(path_);
    double value = std::numeric_limits<double>::quiet_NaN();
    // A failed extraction can overwrite `value` with 0, so failure returns NaN explicitly rather
    // than `value`.
    if (!in || !(in >> value)) return std::numeric_limits<double>::quiet_NaN();
    return value;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<IdleSource> make_file_idle_source(std::filesystem::path path) {
  return std::make_unique<FileIdleSource>(std::move(path));
}

std::shared_ptr<IdleSource> choose_idle_source(bool automation, const char* file) {
  // getenv gives null for an unset variable, so null is tested before the first character is read.
  if (automation && file != nullptr && *file != '\0') return make_file_idle_source(file);
  return make_x11_idle_source();
}

std::unique_ptr<IdleSource> make_x11_idle_source(std::string display_name) {
  return std::make_unique<X11IdleSource>(std::move(display_name));
}

void register_idle_commands(Dispatcher& dispatcher, std::shared_ptr<IdleSource> source) {
  // std::function needs a copyable callable, which is why the source is held by shared_ptr and not
  // unique_ptr.
  dispatcher.bind_sync("system_idle_seconds", [source = std::move(source)](const Args&, const Caller&) {
    double raw = std::numeric_limits<double>::quiet_NaN();
    try {
      if (source) raw = source->seconds_since_input();
    } catch (...) {
      // A reading that fails is no reading: the answer below is 0.
    }
    return framework::Reply::success(idle_seconds_answer(raw));
  });
}

void register_idle_commands(Dispatcher& dispatcher) {
  register_idle_commands(dispatcher, std::shared_ptr<IdleSource>(make_x11_idle_source()));
}

void register_idle_commands(Dispatcher& dispatcher, bool automation) {
  register_idle_commands(dispatcher, choose_idle_source(automation, std::getenv(kIdleSecondsFileVariable)));
}

}  // namespace vantle::app
