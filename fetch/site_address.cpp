/*
 * Checks an address first as plain text, then by the parts libcurl reads from it, and returns the
 * first problem met, so the order of the tests decides which one is told.
 */
#include "fetch/site_address.h"

#include "fetch/url_parts.h"
#include "text/case_fold.h"

namespace {

std::string_view WithoutTrailingSlashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

SiteAddress CheckSiteAddress(std::string_view text) {
  if (text.empty()) return {SiteAddressProblem::Empty, {}};
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) return {SiteAddressProblem::NotAnUrl, {}};
  // libcurl reads "host" alone as a URL of its default scheme: a scheme must be written.
  if (text.find("://") == std::string_view::npos) return {SiteAddressProblem::NotAnUrl, {}};
  constexpr std::string_view kScheme = "https://";
  if (!EqualsIgnoreCase(text.substr(0, kScheme.size()), kScheme)) return {SiteAddressProblem::NotHttps, {}};
  const std::string address(WithoutTrailingSlashes(text));
  if (address.size() <= kScheme.size()) return {SiteAddressProblem::NoHost, {}};
  const ParsedUrl url = ParseUrl(address);
  if (!url) return {SiteAddressProblem::NotAnUrl, {}};
  if (UrlPart(url.get(), CURLUPART_USER) || UrlPart(url.get(), CURLUPART_PASSWORD))
    return {SiteAddressProblem::HasUserInfo, {}};
  const std::optional<std::string> path = UrlPart(url.get(), CURLUPART_PATH);
  // libcurl gives "/" as the path of a URL without one, so that alone is no path; an ending "/a/"
  // is trimmed to "/a" and refused.
  if ((path && *path != "/") || UrlPart(url.get(), CURLUPART_QUERY) ||
      UrlPart(url.get(), CURLUPART_FRAGMENT))
    return {SiteAddressProblem::HasPath, {}};
  const std::optional<std::string> host = UrlPart(url.get(), CURLUPART_HOST);
  if (!host || host->empty()) return {SiteAddressProblem::NoHost, {}};
  return {SiteAddressProblem::None, address};
}
