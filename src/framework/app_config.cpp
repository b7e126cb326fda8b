/*
 * Joins configuration values, copied in as they stand, into the policy header and a page's
 * address.
 */
#include "framework/app_config.h"

namespace vantle::framework {

std::string render_csp(const std::vector<CspDirective>& policy) {
  std::string out;
  for (const auto& directive : policy) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

std::string page_url(const AppConfig& config, const std::string& page) {
  std::string url = config.scheme + "://" + config.host + "/";
  // The origin already ends in a slash, so "/index.html" and "index.html" give the same address.
  url += (!page.empty() && page.front() == '/') ? page.substr(1) : page;
  return url;
}

}  // namespace vantle::framework
