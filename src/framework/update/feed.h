#pragma once
// The update feed's answer: 204 means no update; 200 carries {version, notes, pub_date, url,
// signature} (the signature file of the archive, base64). Only a version newer than the running one
// counts, and the archive must come over https, or plain http from this machine only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantle::framework::update {

// A feed answer longer than this is refused unread.
inline constexpr std::size_t kFeedLimit = 1024 * 1024;

struct Release {
  std::string version;
  std::string notes;     // may be empty
  std::string pub_date;  // may be empty
  std::string url;
  std::string signature;  // base64 of the signature file
};

struct NoUpdate {};
// A release, nothing newer, or the text of why the answer was refused.
using FeedAnswer = std::variant<NoUpdate, Release, std::string>;

FeedAnswer parse_feed(unsigned status, std::string_view body, std::string_view current_version);

// The endpoint with "{{target}}", "{{arch}}" and "{{current_version}}" filled in.
std::string feed_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                     std::string_view current_version);

// True for an https URL, or an http URL whose host is this machine (127.0.0.0/8, ::1, localhost).
bool download_url_allowed(std::string_view url);

// The parts of an http(s) URL the client needs; nothing for anything else.
struct UrlParts {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  std::string target;  // path and query, at least "/"
};
std::optional<UrlParts> split_url(std::string_view url);

// A redirect's Location resolved against the URL it answered (absolute, or a path on the same origin).
std::optional<std::string> resolve_location(std::string_view base, std::string_view location);

}  // namespace vantle::framework::update
