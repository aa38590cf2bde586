// The catalog site's address as a person gives it (the settings file, the settings
// dialog): an https URL of a host and, when it is not 443, a port; nothing after the host
// but slashes, which are dropped. What is wrong with it is told by kind; the words are the
// front end's.
//
// A pure function, callable from any thread. Errors: none thrown beyond std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

enum class SiteAddressProblem {
  None,
  Empty,        // nothing given
  NotAnUrl,     // not a URL that can be read (no scheme, blanks, a bad port)
  NotHttps,     // another scheme
  NoHost,       // "https://" alone
  HasUserInfo,  // a user name or password before the host
  HasPath,      // a path, a query or a fragment after the host
};

struct SiteAddress {
  SiteAddressProblem problem = SiteAddressProblem::None;
  std::string address;  // None: the address without the slashes at its end
};

SiteAddress CheckSiteAddress(std::string_view text);
