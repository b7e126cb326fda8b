#pragma once
// The main window's host side: `show_main_window` (bound into the dispatcher), and the window
// events each page hears about its own window (close request, focus, blur).

#include <optional>
#include <string_view>

#include "framework/app.h"
#include "main/dispatcher.h"

namespace vantle::app {

// Binds `show_main_window`: hides the quick panel and then the mini timer (without bringing back the
// application that was in front before them), then reveals the main window.
void register_main_window_commands(Dispatcher& dispatcher);

// The page event a window event becomes for the page of that window, or nullopt for none.
std::optional<std::string_view> page_window_event(framework::WindowEventKind kind);

// Tells a window's page about its own close request, focus and blur (the page listens for them,
// for example to show the notice on the first close). Main thread only.
void forward_window_event(framework::App& app, framework::Window& window, const framework::WindowEvent& event);

}  // namespace vantle::app
