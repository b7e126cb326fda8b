#pragma once
// The framework's plug-ins. Commands and their arguments (the page calls "plugin:<name>|<command>"):
//
//   event           listen {event} -> id · unlisten {event, id} · emit {event, payload}
//                   emit_to {target: label, event, payload}; an event the calling window's rows of
//                   the permission table do not name is refused and sent nowhere
//   window          acts on the calling window. show · set_focus · set_size {width, height} (logical)
//                   set_position {x, y} (logical) · start_dragging · toggle_maximize · is_visible ·
//                   is_focused · is_maximized · is_minimized · is_decorated · is_resizable ·
//                   is_always_on_top · is_closable · is_minimizable · is_maximizable · is_enabled ·
//                   is_fullscreen · inner_size / outer_size -> {width, height} (physical) ·
//                   inner_position / outer_position -> {x, y} (physical) · scale_factor · title ·
//                   theme · current_monitor / primary_monitor -> monitor · available_monitors ·
//                   cursor_position · monitor_from_point {x, y} (physical) -> monitor or null ·
//                   get_all_windows -> [label] · activity_name / scene_identifier -> null (mobile
//                   notions); a monitor is {name, size: {width, height}, position: {x, y},
//                   scaleFactor}. The page hears "vantle://move" {x, y} and "vantle://resize"
//                   {width, height} when it listens to them.
//   webview         set_zoom {value} · webview_size · webview_position · get_all_webviews ·
//                   internal_toggle_devtools (the calling view's inspector)
//   app             name · version · identifier · framework_version · supports_multiple_windows ·
//                   bundle_type -> null · register_listener {event: "reopen"} -> id ·
//                   remove_listener {event, id}; a registered window hears "vantle://reopen" when
//                   the app is launched again while it runs.
//   opener          open_url {url} (within the caller's URL patterns) · reveal_item_in_dir {path}
//   notification    notify {title, body} · is_permission_granted · request_permission ·
//                   permission_state
//   global_shortcut register {shortcut | shortcuts: [..]} · unregister {shortcut | shortcuts} ·
//                   is_registered {shortcut} · unregister_all. A press reaches the main window as
//                   the event "global-shortcut" {shortcut, state: "Pressed"}.
//   process         restart · exit {code}

#include <memory>
#include <vector>

#include "framework/plugin.h"

namespace vantle::framework {

// Registered by the framework itself when the app is built: event, window, webview, app.
std::vector<std::unique_ptr<Plugin>> core_plugins();

std::unique_ptr<Plugin> notification_plugin();
std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> process_plugin();
std::unique_ptr<Plugin> global_shortcut_plugin();

// Releases every global shortcut the app holds (the exit path calls it too). Safe to call when the
// plug-in was never added.
void unregister_all_shortcuts(App& app);

}  // namespace vantle::framework
