// The program's version (the build's project version, as the package and the metainfo
// carry it) and the id of its desktop entry, from the build. Callable from any thread.
#pragma once

#include <string_view>

std::string_view ProgramVersion();
// The reverse-DNS id that names the desktop entry, the icon and the AppStream metainfo.
std::string_view DesktopEntryId();
