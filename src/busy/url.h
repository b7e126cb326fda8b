#pragma once
// The parts of an http(s) URL that a bar request needs, and the origin comparison that decides whether
// a URL belongs to the bar maker's cloud API; and where the page may send a bar request at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantle::busy {

struct Url {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; IPv6 without brackets
  std::uint16_t port = 0;  // explicit, or 80 / 443 by scheme
  std::string target;  // path and query, "/" at least; the fragment is dropped
};

// Parses an absolute http or https URL; the reason it cannot in `error`.
std::optional<Url> parse_url(std::string_view text, std::string* error = nullptr);

// True when `url` has the same scheme, host and port as `origin` (both parsed; false if either does
// not parse). "https://cloud.example.com.evil.test" or "https://cloud.example.com@evil.test" do not
// share the origin of "https://cloud.example.com".
bool same_origin(std::string_view url, std::string_view origin);

// The Host header's value: the host, with ":port" when it is not the scheme's default.
std::string host_header(const Url& url);

// Where a request the page hands the host may go: under the bar's own address as the settings name it
// (`bar_address`, blanks and trailing slashes aside), below its "/api/"; or on the cloud API's origin,
// below "/busybar/". A path that steps up ("..") or stays ("."), written plainly or escaped, goes
// nowhere. Answers the refusal's text, or nothing when the URL may be sent. No other address, so the
// host never fetches what a page names.
std::optional<std::string> bar_destination_refusal(std::string_view url, const std::optional<std::string>& bar_address,
                                                   std::string_view cloud_origin);

}  // namespace vantle::busy
