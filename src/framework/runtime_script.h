#pragma once
// The script runtime injected at document start into every page of the app: window.__VANTLE__.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantle::framework {

// Name of the script-message handler the runtime posts to (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kMessageHandlerName = "vantle";

// The message a page sends once it has painted something (its first contentful paint), so the host
// can load the pages that wait for it (start_order.h). Answered and never dispatched to the app.
inline constexpr std::string_view kPaintedCommand = "__painted";

// The runtime's source for one window, with its label and this launch's invoke key sealed in.
// `settings_json` is a JSON object the app hands every page as window.__VANTLE__.settings (frozen).
// With `report_paint`, the page sends kPaintedCommand after its first contentful paint, or, when its
// markup carries <meta name="vantle-first-frame" content="page">, when it calls __VANTLE__.painted().
std::string runtime_script(std::string_view label, std::string_view invoke_key, std::string_view settings_json = "{}",
                           bool report_paint = false);

// Script that settles one pending callback of the runtime with a JSON value.
std::string settle_script(std::uint64_t callback, const std::string& json_value);

// Script that hands one event to the page's listeners.
std::string event_script(const std::string& json_event, const std::string& json_payload);

}  // namespace vantle::framework
