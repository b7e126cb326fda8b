#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release after "-", build metadata after "+")
// and their order, as update feeds use them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantle::framework::update {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers; empty for a release
};

// Nothing for text that is not a semantic version ("v1.2.3", "1.2", "01.2.3", "1.2.3-", …).
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` sorts before, with or after `b` (build metadata ignored; a
// pre-release before its release; numeric identifiers by value and before alphanumeric ones).
int compare_versions(const Version& a, const Version& b);

}  // namespace vantle::framework::update
