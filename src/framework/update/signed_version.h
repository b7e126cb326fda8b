#pragma once
// The version an update's signature was made for. scripts/pack-update.sh writes it into the signed
// trusted comment as the field "version:<v>" (fields are separated by blanks), so an archive signed
// for one version cannot be offered by the feed as another: an older signed build passed off as a
// newer one is refused before anything is downloaded.

#include <optional>
#include <string>
#include <string_view>

namespace vantle::framework::update {

// The version the trusted comment names; nothing when it names none, names it empty, or names more
// than one. Pure.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Nothing when the trusted comment names exactly the feed's version and that version is newer than
// the running one; else the refusal's text. Pure.
std::optional<std::string> check_signed_version(std::string_view trusted_comment, std::string_view feed_version,
                                                std::string_view running_version);

}  // namespace vantle::framework::update
