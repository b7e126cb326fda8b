/*
 * Finds the version field in a signature's trusted comment and decides whether the update it names
 * may go on. check_signed_version takes the field from signed_version, compares it as text with
 * the feed's version, and parses it only after that to see that it is newer than the running one.
 * An empty optional means no usable version from the first function and no objection from the
 * second.
 */
#include "framework/update/signed_version.h"

#include "framework/update/version.h"

namespace vantle::framework::update {

namespace {

constexpr std::string_view kField = "version:";

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> signed_version(std::string_view comment) {
  std::optional<std::string> found;
  std::size_t at = 0;
  while (at < comment.size()) {
    while (at < comment.size() && blank(comment[at])) ++at;
    std::size_t end = at;
    while (end < comment.size() && !blank(comment[end])) ++end;
    // Trailing blanks leave an empty field here, which matches nothing and ends the loop.
    const std::string_view field = comment.substr(at, end - at);
    if (field.starts_with(kField)) {
      if (found) return std::nullopt;  // two versions name none for sure
      found = std::string(field.substr(kField.size()));
    }
    at = end;
  }
  if (found && found->empty()) return std::nullopt;
  return found;
}

std::optional<std::string> check_signed_version(std::string_view comment, std::string_view feed_version,
                                                std::string_view running_version) {
  const auto version = signed_version(comment);
  if (!version) return std::string("This update\u2019s signature names no version, so it was not installed.");
  // A text comparison: "1.2" and "1.2.0" count as different.
  if (*version != feed_version)
    return "This update\u2019s signature is for version " + *version + ", not " + std::string(feed_version) + ".";
  const auto offered = parse_version(*version);
  const auto running = parse_version(running_version);
  // A version that does not parse, on either side, is refused like an older one.
  if (!offered || !running || compare_versions(*offered, *running) <= 0)
    return "This update\u2019s signature is for version " + *version + ", which is not newer than this copy (" +
           std::string(running_version) + "), so it was not installed.";
  return std::nullopt;
}

}  // namespace vantle::framework::update
