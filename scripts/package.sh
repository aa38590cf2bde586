#!/usr/bin/env bash
# Builds the Debian package producer-scraper_<version>_<arch>.deb with CPack:
#   bash scripts/package.sh [BUILD_DIR [CMAKE_OPTION...]]
# BUILD_DIR defaults to build/package (a release build without the tests); the options go
# to CMake, e.g. -DPRODUCER_SCRAPER_BASE_URL=https://catalog.example. A build folder that
# is already configured keeps its settings, but for the base URL: unless an option names
# one, the package is built without a site (its users set theirs at the first start), so
# that a build folder configured for the demo never hands its address to a package. The
# package lands in BUILD_DIR; its path is printed last. JOBS sets the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${1:-build/package}
[ $# -gt 0 ] && shift
if [ ! -f "$build/CMakeCache.txt" ]; then
  set -- -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@"
fi
case " $* " in
  *" -DPRODUCER_SCRAPER_BASE_URL="*) ;;
  *) set -- "$@" -DPRODUCER_SCRAPER_BASE_URL= ;;
esac
cmake -S . -B "$build" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/producer-scraper_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(find "$build" -maxdepth 1 -name 'producer-scraper_*.deb' | head -n 1)
[ -n "$package" ] || { echo "package: CPack made no package" >&2; exit 1; }
echo "$package"
