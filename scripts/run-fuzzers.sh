#!/usr/bin/env bash
# Runs every fuzz target found in a build folder for a bounded time, several at once.
# A crash or a sanitizer report fails the run. Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1; seconds=$2
mapfile -t targets < <(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
logs=$(mktemp -d)
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$logs/$name.corpus"; mkdir -p "$corpus"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" >"$logs/$name.log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $name: clean ($(grep -o 'Done [0-9]* runs' "$logs/$name.log" | tail -1))"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$logs/$name.log"; failed=1
  fi
done
rm -rf "$logs"
exit $failed
