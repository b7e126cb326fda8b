/*
 * Builds the settings object for a page: a hub URL that passes a character and shape check, and
 * whether updates are configured. An unusable URL leaves `hubUrl` out instead of failing.
 */
#include "main/page_settings.h"

#include "main/build_settings.h"

namespace vantle::app {

std::optional<std::string> usable_hub_url(std::string_view text) {
  if (text.size() > 2048) return std::nullopt;
  std::string_view rest;
  if (text.starts_with("http://")) rest = text.substr(7);
  else if (text.starts_with("https://")) rest = text.substr(8);
  else return std::nullopt;
  if (rest.empty() || rest.front() == '/' || rest.front() == ':') return std::nullopt;
  for (const char c : text) {
    // Unsigned, because a byte above 0x7f may be negative as a plain char and would pass for a low
    // value.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') return std::nullopt;
  }
  return std::string(text);
}

nlohmann::json page_settings(const char* hub_url, bool updates) {
  nlohmann::json settings = nlohmann::json::object();
  if (hub_url != nullptr) {
    if (auto url = usable_hub_url(hub_url)) settings["hubUrl"] = *url;
  }
  settings["updates"] = updates ? "yes" : "no";
  return settings;
}

nlohmann::json page_settings(const char* hub_url) {
  return page_settings(hub_url, !update_hub_url().empty() && !update_public_key().empty());
}

}  // namespace vantle::app
