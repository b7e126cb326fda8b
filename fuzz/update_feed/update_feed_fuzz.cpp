// Feeds arbitrary answers of the update feed to its reader, and arbitrary trusted comments to the
// check that binds a signature to the feed's version. An input is one byte choosing the answer's
// status (200, 204 or another), the running version up to the first newline, then the answer's body.
// Fails on a crash, and when:
//   - a release is taken that is not newer than the running version, not a version, without a
//     signature, from a status but 200, or from an address an update may not come from;
//   - a refusal has no text, or a status but 200 or 204 is taken as "nothing newer";
//   - the binding holds for a signature that does not name exactly the feed's version, newer than the
//     running one (the body read as a trusted comment, and as a release's own signature);
//   - a URL the reader splits or a redirect it resolves has no host, a port that is not a number, or
//     a path that does not begin with "/".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/update/feed.h"
#include "framework/update/minisign.h"
#include "framework/update/signed_version.h"
#include "framework/update/version.h"

using namespace vantle::framework::update;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool newer(std::string_view a, std::string_view b) {
  const auto x = parse_version(a), y = parse_version(b);
  return x && y && compare_versions(*x, *y) > 0;
}

// The binding between a trusted comment and a feed's version.
void check_binding(std::string_view comment, std::string_view feed_version, std::string_view running) {
  const auto named = signed_version(comment);
  if (named) {
    check(!named->empty());
    check(named->find_first_of(" \t") == std::string::npos);
    check(comment.find("version:" + *named) != std::string_view::npos);
  }
  const auto refusal = check_signed_version(comment, feed_version, running);
  if (!refusal) {
    check(named && *named == feed_version);
    check(newer(feed_version, running));
  } else {
    check(!refusal->empty());
  }
  if (named) check(!check_signed_version(comment, *named, running) == newer(*named, running));
}

void check_url(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts) return;
  check(!parts->host.empty());
  check(!parts->port.empty() && parts->port.find_first_not_of("0123456789") == std::string::npos);
  check(!parts->target.empty() && parts->target.front() == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned status = data[0] % 4 == 1 ? 204 : data[0] % 4 == 3 ? 300u + data[0] : 200;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto newline = rest.find('\n');
  const std::string_view running = newline == std::string_view::npos ? std::string_view("0.18.3") : rest.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? rest : rest.substr(newline + 1);

  const FeedAnswer answer = parse_feed(status, body, running);
  if (const auto* release = std::get_if<Release>(&answer)) {
    check(status == 200);
    check(newer(release->version, running));
    check(!release->url.empty() && !release->signature.empty());
    check(download_url_allowed(release->url));
    check_url(release->url);
    const auto parsed = parse_signature(release->signature);
    if (const auto* signature = std::get_if<Signature>(&parsed))
      check_binding(signature->trusted_comment, release->version, running);
  } else if (const auto* refusal = std::get_if<std::string>(&answer)) {
    check(!refusal->empty());
  } else {
    check(status == 200 || status == 204);
  }

  check_binding(body, running, "0.0.1");
  check_binding(body, "0.19.0", running);
  const auto parsed = parse_signature(body);
  if (const auto* signature = std::get_if<Signature>(&parsed)) {
    check(signature->trusted_comment.find('\n') == std::string::npos);
    check_binding(signature->trusted_comment, "0.19.0", running);
  }

  check_url(body);
  if (const auto resolved = resolve_location("https://hub.example:8443/api/releases/x", body)) {
    check(split_url(*resolved).has_value());
    check_url(*resolved);
  }
  return 0;
}
