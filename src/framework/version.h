#pragma once
// The desktop framework's own version, answered to the page by the app plug-in's framework_version.
// It moves with the framework, not with the app built on it.

#include <string_view>

namespace vantle::framework {

inline constexpr std::string_view kFrameworkVersion = "1.4.0";

}  // namespace vantle::framework
