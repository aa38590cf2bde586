// Where a redirect leads, read with libcurl's URL parser: the Location of a response
// resolved against the URL that answered with it, and whether two URLs share one origin
// (scheme, host and port, the scheme's default port filled in), and an origin as text. The HTTPS client follows
// a redirect only within the origin of the URL it was asked to fetch.
//
// Pure functions, callable from any thread (libcurl's URL functions need no global set-up).
// Errors: what cannot be parsed gives no URL, or "not the same origin"; nothing throws
// beyond std::bad_alloc.
#pragma once

#include <optional>
#include <string>

// The absolute URL that `location` names when read against `answeringUrl` (a relative
// reference, a scheme-relative "//host/..." or an absolute URL), as libcurl would request
// it, in the form that libcurl reads back as itself; none when either cannot be parsed.
std::optional<std::string> ResolveLocation(const std::string& answeringUrl,
                                           const std::string& location);

// True when both URLs parse and have the same scheme, host (any letter case, an IPv6
// address with the same zone or none in both) and port.
bool SameOrigin(const std::string& first, const std::string& second);

// The origin of `url` as people read it: "https://host", with ":port" when the port is
// not the scheme's default; none when the URL cannot be parsed or has no host.
std::optional<std::string> OriginText(const std::string& url);
