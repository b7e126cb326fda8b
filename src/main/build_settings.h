#pragma once
// What a build is told at configure time (CMake cache settings VANTLE_VERSION, VANTLE_UPDATE_URL and
// VANTLE_UPDATE_PUBLIC_KEY), in one generated source: the version the app reports, the hub whose
// feed offers updates, and the minisign public key updates must be signed with. Empty feed or key:
// this build does not update itself.

#include <string_view>

namespace vantle::app {

std::string_view built_version();
std::string_view update_hub_url();
std::string_view update_public_key();
// The GNU build-id of the libwebkit2gtk the app folder's flite stand-ins were made for; empty when the
// build made none (main/flite_standins.h).
std::string_view flite_standins_build_id();

// The feed's path under the hub; the updater fills in the three parts.
inline constexpr std::string_view kUpdateFeedPath = "/api/releases/desktop/{{target}}/{{arch}}/{{current_version}}";

}  // namespace vantle::app
