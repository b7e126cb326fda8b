/*
 * Fills in the feed's endpoint, reads the feed's answer, and splits and judges URLs. parse_feed
 * works as a row of gates: status, size, JSON, required fields, versions, and last the download
 * link, each with its own refusal text. split_url is the one URL reader here, and both
 * download_url_allowed and resolve_location build on it, so they agree on what host, port and
 * scheme mean. No function keeps state between calls.
 */
#include "framework/update/feed.h"

#include <nlohmann/json.hpp>

#include "framework/update/version.h"

namespace vantle::framework::update {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not expanded again and the loop ends. `from` must not be empty.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool loopback_host(std::string_view host) {
  const std::string h = lower(host);
  if (h == "localhost" || h == "::1") return true;
  // 127.x.y.z written as four decimal parts.
  if (!h.starts_with("127.")) return false;
  int parts = 0;
  std::size_t start = 0;
  while (start <= h.size()) {
    const auto dot = h.find('.', start);
    const std::string_view part = std::string_view(h).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // With at most three characters, all checked as digits below, std::stoi can neither throw nor
    // overflow.
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

FeedAnswer parse_feed(unsigned status, std::string_view body, std::string_view current_version) {
  if (status == 204) return NoUpdate{};
  if (status != 200) return "The update feed answered " + std::to_string(status) + ".";
  if (body.size() > kFeedLimit) return std::string("The update feed's answer is too large.");
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  const auto feed = nlohmann::json::parse(body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return std::string("The update feed's answer is not JSON.");
  // Points into `feed` without copying, so the pointer is good only while `feed` lives. Null means
  // absent or not a string.
  const auto text = [&](const char* key) -> const std::string* {
    const auto it = feed.find(key);
    return it != feed.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  // An absent or null field becomes an empty string; a value of another type gives nothing, which
  // refuses the whole answer.
  const auto optional_text = [&](const char* key) -> std::optional<std::string> {
    const auto it = feed.find(key);
    if (it == feed.end() || it->is_null()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  for (const char* key : {"version", "url", "signature"}) {
    if (!text(key) || text(key)->empty()) return "The update feed's answer has no " + std::string(key) + ".";
  }
  const auto notes = optional_text("notes");
  const auto pub_date = optional_text("pub_date");
  if (!notes || !pub_date) return std::string("The update feed's answer is malformed.");
  Release release{*text("version"), *notes, *pub_date, *text("url"), *text("signature")};
  const auto offered = parse_version(release.version);
  if (!offered) return "The update feed offers a version that is not a version: " + release.version + ".";
  const auto running = parse_version(current_version);
  if (!running) return "This copy's own version is not a version: " + std::string(current_version) + ".";
  // An equal or older version ends here, before the link is judged, so a link that is not allowed
  // is an error only for a newer release.
  if (compare_versions(*offered, *running) <= 0) return NoUpdate{};
  if (!download_url_allowed(release.url))
    return std::string("The update feed offers a download that is not over https.");
  return release;
}

std::string feed_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                     std::string_view current_version) {
  std::string url(endpoint);
  replace_all(url, "{{target}}", target);
  replace_all(url, "{{arch}}", arch);
  replace_all(url, "{{current_version}}", current_version);
  return url;
}

std::optional<UrlParts> split_url(std::string_view url) {
  UrlParts parts;
  const std::string scheme_end = "://";
  const auto at = url.find(scheme_end);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(url.substr(0, at));
  if (scheme == "https") parts.tls = true;
  else if (scheme != "http") return std::nullopt;
  std::string_view rest = url.substr(at + scheme_end.size());
  const auto slash = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, slash);
  std::string_view target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  if (const auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      parts.port = std::string(after.substr(1));
    }
  } else {
    const auto colon = authority.rfind(':');
    parts.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) parts.port = std::string(authority.substr(colon + 1));
  }
  if (parts.host.empty()) return std::nullopt;
  if (parts.port.empty()) parts.port = parts.tls ? "443" : "80";
  for (char c : parts.port)
    if (c < '0' || c > '9') return std::nullopt;
  // The target must start with a slash to stand in a request line: "?q=1" becomes "/?q=1", and a
  // URL with only a fragment after the host asks for "/".
  parts.target = target.empty() ? "/" : (target.front() == '?' ? "/" + std::string(target) : std::string(target));
  return parts;
}

bool download_url_allowed(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts) return false;
  return parts->tls || loopback_host(parts->host);
}

std::optional<std::string> resolve_location(std::string_view base, std::string_view location) {
  if (location.empty()) return std::nullopt;
  if (split_url(location)) return std::string(location);
  // Only a path from the root is joined to the base. A location such as "next" or "//host/path" is
  // refused.
  if (location.front() != '/' || location.starts_with("//")) return std::nullopt;
  const auto parts = split_url(base);
  if (!parts) return std::nullopt;
  const bool ipv6 = parts->host.find(':') != std::string::npos;
  return std::string(parts->tls ? "https://" : "http://") + (ipv6 ? "[" + parts->host + "]" : parts->host) + ":" +
         parts->port + std::string(location);
}

}  // namespace vantle::framework::update
