/*
 * Drives one GTK top-level and its web view, and keeps the ids of the page's listeners by event
 * name. The methods call GTK directly, so they belong on the thread that runs its main loop.
 */
#include "framework/window.h"

namespace vantle::framework {

Window::Window(WindowConfig config, GtkWidget* gtk_window, WebKitWebView* view)
    : config_(std::move(config)), window_(gtk_window), view_(view) {}

Window::~Window() {
  if (window_) gtk_widget_destroy(window_);
}

void Window::show() {
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void Window::hide() { gtk_widget_hide(window_); }

void Window::focus() {
  gtk_widget_show_all(window_);
  gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool Window::is_visible() const { return gtk_widget_get_visible(window_); }

void Window::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

std::uint64_t Window::add_listener(const std::string& event) {
  // One counter serves all event names, so an id is not handed out twice by the same window, even
  // after its removal.
  const auto id = next_listener_++;
  listeners_[event].insert(id);
  return id;
}

void Window::remove_listener(const std::string& event, std::uint64_t id) {
  const auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(id);
  // listens() looks only for the event's key, so an empty set left behind would still count as
  // listening.
  if (it->second.empty()) listeners_.erase(it);
}

}  // namespace vantle::framework
