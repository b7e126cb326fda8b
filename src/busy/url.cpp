/*
 * Splits absolute http and https URLs into scheme, host, port and target, and decides from those
 * parts where a bar request may go. Every comparison works on parsed URLs rather than raw text, so
 * letter case in the host or a spelled-out default port makes no difference. A URL that does not
 * parse matches nothing and is refused as a destination.
 */
#include "busy/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vantle::busy {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The result is always false and the callers drop it: the comma in their return statements lets
// one line both set the reason and return nullopt.
bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// The address as the settings' field holds it: without blanks around it and trailing slashes.
std::string_view trimmed_base(std::string_view address) {
  while (!address.empty() && std::isspace(static_cast<unsigned char>(address.front()))) address.remove_prefix(1);
  while (!address.empty() && std::isspace(static_cast<unsigned char>(address.back()))) address.remove_suffix(1);
  while (!address.empty() && address.back() == '/') address.remove_suffix(1);
  // The view still points into the caller's text, which must outlive it.
  return address;
}

// A segment "." or "..", plainly or with its dots escaped ("%2e"), anywhere in the path.
bool steps_aside(std::string_view target) {
  // The query is cut off because dots there are not path segments; lower case lets one search find
  // both "%2E" and "%2e".
  const std::string path = lower(target.substr(0, target.find('?')));
  std::size_t at = 0;
  // The bound includes path.size() so that an empty last segment is visited too; at then becomes
  // size + 1 and the loop ends.
  while (at <= path.size()) {
    const auto end = std::min(path.find('/', at), path.size());
    std::string segment = path.substr(at, end - at);
    // Mixed spellings such as ".%2e" also become "..". Each replacement shortens the segment, so
    // the loop ends.
    for (std::size_t k; (k = segment.find("%2e")) != std::string::npos;) segment.replace(k, 3, ".");
    if (segment == "." || segment == "..") return true;
    at = end + 1;
  }
  return false;
}

// At most 200 bytes of a text the page sent, cut between characters.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 200;
  if (text.size() <= kShown) return std::string(text);
  // text[cut] is the first byte left out. If it continues a UTF-8 character, the cut moves back to
  // that character's lead byte: a three-byte character at 199 to 201 gives a cut at 199.
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

}  // namespace

std::optional<Url> parse_url(std::string_view text, std::string* error) {
  Url url;
  const auto colon = text.find("://");
  if (colon == std::string_view::npos) return fail(error, "relative URL without a base"), std::nullopt;
  url.scheme = lower(text.substr(0, colon));
  if (url.scheme != "http" && url.scheme != "https") return fail(error, "URL scheme is not allowed"), std::nullopt;
  std::string_view rest = text.substr(colon + 3);
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);

  // Only the part before the path is searched, so an "@" in the path or query is accepted.
  if (authority.find('@') != std::string_view::npos)
    return fail(error, "credentials in the URL are not supported"), std::nullopt;
  for (unsigned char c : authority)
    if (c <= 0x20 || c >= 0x7f || c == '\\') return fail(error, "invalid international domain name"), std::nullopt;

  // Brackets come first because an IPv6 host has colons of its own: "[::1]:8080" splits into "::1"
  // and "8080".
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return fail(error, "invalid IPv6 address"), std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail(error, "invalid IPv6 address"), std::nullopt;
      port = after.substr(1);
    }
  } else if (const auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty()) return fail(error, "empty host"), std::nullopt;
  url.host = lower(host);
  url.port = url.scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number must use up the whole text, so "80a" fails, and a value too large for unsigned is
    // reported through ec.
    if (ec != std::errc() || p != port.data() + port.size() || value > 65535)
      return fail(error, "invalid port number"), std::nullopt;
    url.port = static_cast<std::uint16_t>(value);
  }

  tail = tail.substr(0, tail.find('#'));
  url.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  // Blanks and control characters, line breaks among them, would split a request line built from
  // the target.
  for (unsigned char c : url.target)
    if (c <= 0x20 || c == 0x7f) return fail(error, "invalid character in the path"), std::nullopt;
  return url;
}

bool same_origin(std::string_view url, std::string_view origin) {
  const auto a = parse_url(url);
  const auto b = parse_url(origin);
  return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

std::string host_header(const Url& url) {
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  const bool default_port = (url.scheme == "http" && url.port == 80) || (url.scheme == "https" && url.port == 443);
  if (!default_port) host += ":" + std::to_string(url.port);
  return host;
}

std::optional<std::string> bar_destination_refusal(std::string_view url, const std::optional<std::string>& bar_address,
                                                   std::string_view cloud_origin) {
  // Built up front because every refusal below gives the same text.
  const std::string refusal = "Vantle sends BUSY Bar requests only to the bar\u2019s address and the BUSY cloud API, not to " +
                              shown(url) + ".";
  const auto target = parse_url(url);
  // Dot segments must be ruled out before the prefix tests: "/api/../x" starts with "/api/" yet
  // leads out of it.
  if (!target || steps_aside(target->target)) return refusal;
  const auto cloud = parse_url(cloud_origin);
  // A match with the cloud origin settles the answer here; the bar's address is not consulted
  // afterwards.
  if (cloud && cloud->scheme == target->scheme && cloud->host == target->host && cloud->port == target->port)
    return target->target.starts_with("/busybar/") ? std::nullopt : std::optional(refusal);
  if (!bar_address) return refusal;
  const auto bar = parse_url(trimmed_base(*bar_address));
  if (!bar || bar->scheme != target->scheme || bar->host != target->host || bar->port != target->port) return refusal;
  const std::string below = (bar->target == "/" ? std::string() : bar->target) + "/api/";
  return target->target.starts_with(below) ? std::nullopt : std::optional(refusal);
}

}  // namespace vantle::busy
