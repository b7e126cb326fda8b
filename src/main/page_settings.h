#pragma once
// What the host hands every page at start (window.__VANTLE__.settings): the hub a fresh sign-in
// offers, taken from VANTLE_HUB_URL so a run against a hub on another port needs no typing, and
// whether this build updates itself ("updates": "yes" or "no"), so the page says what it does.
//
// Pure logic: the caller reads the environment.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantle::app {

// The hub URL as the page may take it: "http://" or "https://", a host, printable ASCII with no
// blanks or quotes, at most 2,048 characters; anything else is no URL.
std::optional<std::string> usable_hub_url(std::string_view text);

// The page settings object; `hub_url` is the environment's value or null when unset; `updates`: the
// build was given an update feed and a key to check updates with.
nlohmann::json page_settings(const char* hub_url, bool updates);

// The same for this build: it updates itself when it was configured with a feed and a key.
nlohmann::json page_settings(const char* hub_url);

}  // namespace vantle::app
