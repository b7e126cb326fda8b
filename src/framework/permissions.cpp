/*
 * Answers permission questions by walking the rows of the table: a row counts when one of its
 * window patterns matches the label, and one matching entry in such a row is enough. No match
 * means refusal, so an empty table or an empty label allows nothing. The comparisons end in
 * glob_match, commands being told apart first by whether they hold a "|" and URLs being normalised
 * first.
 */
#include "framework/permissions.h"

#include <algorithm>
#include <cctype>

namespace vantle::framework {
namespace {

bool row_speaks_for(const PermissionRule& rule, std::string_view label) {
  return std::any_of(rule.windows.begin(), rule.windows.end(),
                     [&](const std::string& p) { return label_matches(p, label); });
}

// A URL the opener may hand on: a scheme of letters, digits, "+", "-", "." followed by ":", and no
// control characters or blanks anywhere. Answers the URL with its scheme in lower case, or "".
std::string normalise_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return {};
  }
  std::string out(url);
  for (std::size_t i = 0; i < colon; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one back-track point per "*": linear enough for short patterns.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // A mismatch lets the last "*" take one more character and tries again. For "a*c" on "abcc"
      // the star first takes nothing, then "b", then "bc", after which the final "c" matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over here means the text ended too soon: "ab" does not match "a".
  return p == pattern.size();
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Without the test for an empty label, the pattern "*" would match it.
  return !label.empty() && glob_match(pattern, label);
}

bool command_allowed(const PermissionTable& table, std::string_view label, std::string_view command) {
  if (command.find('|') == std::string_view::npos) return false;
  for (const auto& rule : table) {
    if (!row_speaks_for(rule, label)) continue;
    for (const auto& allowed : rule.commands)
      if (glob_match(allowed, command)) return true;
  }
  return false;
}

bool app_command_allowed(const PermissionTable& table, std::string_view label, std::string_view command) {
  // An empty name is refused before the rows are read, since the pattern "*" would match it.
  if (command.empty() || command.find('|') != std::string_view::npos) return false;
  for (const auto& rule : table) {
    if (!row_speaks_for(rule, label)) continue;
    for (const auto& allowed : rule.commands)
      if (allowed.find('|') == std::string::npos && glob_match(allowed, command)) return true;
  }
  return false;
}

std::string command_not_allowed(std::string_view name, std::string_view label) {
  return "Command " + std::string(name) + " is not allowed for the window " + std::string(label);
}

bool event_allowed(const PermissionTable& table, std::string_view label, std::string_view event) {
  // Rows add up: a window that two rows speak for may send the events of both.
  for (const auto& rule : table) {
    if (!row_speaks_for(rule, label)) continue;
    for (const auto& pattern : rule.events)
      if (glob_match(pattern, event)) return true;
  }
  return false;
}

std::string event_not_allowed(std::string_view event, std::string_view label) {
  return "Event " + std::string(event) + " is not allowed for the window " + std::string(label);
}

bool url_allowed(const PermissionTable& table, std::string_view label, std::string_view url) {
  // Patterns meet the normalised form, so their schemes must be in lower case to match. A URL that
  // fails here is refused even where a row holds "*".
  const std::string normal = normalise_url(url);
  if (normal.empty()) return false;
  for (const auto& rule : table) {
    if (!row_speaks_for(rule, label)) continue;
    for (const auto& pattern : rule.urls)
      if (glob_match(pattern, normal)) return true;
  }
  return false;
}

}  // namespace vantle::framework
