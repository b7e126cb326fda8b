#include "main/main_window.h"

#include <nlohmann/json.hpp>

#include "main/app.h"

namespace vantle::app {

namespace {

// The panels' own hide operations bring back the previously active application only on the user's
// own close; here they are hidden as a side effect of opening the main window, so they are simply
// hidden.
void hide_panel(framework::App& app, std::string_view label) {
  if (framework::Window* panel = app.window(label)) panel->hide();
}

}  // namespace

void register_main_window_commands(Dispatcher& dispatcher) {
  dispatcher.bind_sync("show_main_window", [](const Args&, const Caller&) {
    if (framework::App* app = running_app()) {
      hide_panel(*app, "quick");
      hide_panel(*app, "mini");
      reveal_main_window(*app);
    }
    return framework::Reply::success(nullptr);
  });
}

std::optional<std::string_view> page_window_event(framework::WindowEventKind kind) {
  switch (kind) {
    case framework::WindowEventKind::CloseRequested:
      return "vantle://close-requested";
    case framework::WindowEventKind::Focused:
      return "vantle://focus";
    case framework::WindowEventKind::Blurred:
      return "vantle://blur";
    case framework::WindowEventKind::Moved:
    case framework::WindowEventKind::Resized:
      return std::nullopt;  // the framework sends these itself to pages that listen
  }
  return std::nullopt;
}

void forward_window_event(framework::App& app, framework::Window& window, const framework::WindowEvent& event) {
  if (auto name = page_window_event(event.kind)) app.emit_to(window.label(), std::string(*name), nullptr);
}

}  // namespace vantle::app
