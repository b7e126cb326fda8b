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

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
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

  if (authority.find('@') != std::string_view::npos)
    return fail(error, "credentials in the URL are not supported"), std::nullopt;
  for (unsigned char c : authority)
    if (c <= 0x20 || c >= 0x7f || c == '\\') return fail(error, "invalid international domain name"), std::nullopt;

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
    if (ec != std::errc() || p != port.data() + port.size() || value > 65535)
      return fail(error, "invalid port number"), std::nullopt;
    url.port = static_cast<std::uint16_t>(value);
  }

  tail = tail.substr(0, tail.find('#'));
  url.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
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

}  // namespace vantle::busy
