#include "main/main_window.h"

#include <nlohmann/json.hpp>

#include "main/app.h"
#include "main/panels.h"

namespace vantle::app {

void register_main_window_commands(Dispatcher& dispatcher) {
  dispatcher.bind_sync("show_main_window", [](const Args&, const Caller&) {
    if (framework::App* app = running_app()) {
      // Opening the main window is not the user's own close of a panel: nothing is brought back.
      hide_quick_panel(*app, false);
      hide_mini_window(*app, false);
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
