/*
 * Returns the build's version and desktop id macros as string literals, so the views never dangle.
 */
#include "app/program_version.h"

#if !defined(PRODUCER_SCRAPER_VERSION) || !defined(PRODUCER_SCRAPER_APP_ID)
#error "the build defines PRODUCER_SCRAPER_VERSION and PRODUCER_SCRAPER_APP_ID"
#endif

std::string_view ProgramVersion() { return PRODUCER_SCRAPER_VERSION; }

std::string_view DesktopEntryId() { return PRODUCER_SCRAPER_APP_ID; }
