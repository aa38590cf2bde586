#!/usr/bin/env bash
# Installs what is needed, checks the include layers, builds, and runs the whole test
# suite: a normal (hardened) build, whose program is checked with readelf for its
# hardening, the Debian package built from it, validated and run installed
# (tests/package), the same suite under AddressSanitizer + UndefinedBehaviorSanitizer, the
# Qt-free tests under ThreadSanitizer, a clang build with its thread-safety analysis, and
# each fuzz target for a bounded time. Compiler warnings fail every build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

# Every build of the test command treats a compiler warning as an error.
strict=-DPRODUCER_SCRAPER_WERROR=ON

step() { echo; echo "== $*"; }

step "include layers"
bash scripts/check-layers.sh

step "build and test (release)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo $strict >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

step "hardening of the release program (readelf)"
bash scripts/check-hardening.sh --self-test
program=$(find build/release -type f -name producer-scraper -perm -u+x | head -n 1)
bash scripts/check-hardening.sh "${program:-build/release/producer-scraper}"
bash scripts/check-hardening.sh build/release/cli/producer-scraper-cli

step "Debian package: build, validate, run the installed programs"
package=$(JOBS=$jobs bash scripts/package.sh build/release | tail -n 1)
bash tests/package/check-package.sh "$package" build/release

step "build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPRODUCER_SCRAPER_SANITIZE=ON $strict >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "build and test the Qt-free parts (ThreadSanitizer)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DPRODUCER_SCRAPER_TSAN=ON $strict >/dev/null
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L core

step "build and test with clang (thread-safety analysis)"
CC=clang CXX=clang++ cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=Debug $strict >/dev/null
cmake --build build/clang -j "$jobs"
ctest --test-dir build/clang --output-on-failure -j "$jobs"

step "fuzz targets (bounded)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRODUCER_SCRAPER_FUZZ=ON -DPRODUCER_SCRAPER_WINDOW=OFF -DBUILD_TESTING=OFF $strict >/dev/null
cmake --build build/fuzz -j "$jobs"
bash scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"

echo
echo "all test stages passed"
