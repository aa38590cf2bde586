#!/usr/bin/env bash
# Runs every fuzz target found in a build folder for a bounded time, several at once.
# A crash or a sanitizer report fails the run. Usage: run-fuzzers.sh BUILD_DIR SECONDS
# A target's own libFuzzer options, when it needs any, are in fuzz/**/<target>.options
# of the source tree, separated by blanks or line breaks; a fuzz/**/<target>.dict beside
# it is given as its dictionary. Every target has its seed inputs in fuzz/**/<target>.seeds/;
# they are copied into the target's scratch corpus, so the fuzzer starts from them and never
# writes into the committed folder. A target without seeds fails the run.
set -euo pipefail
build=$1; seconds=$2
sources=$(cd "$(dirname "$0")/../fuzz" && pwd)
mapfile -t targets < <(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }

# The file or folder named $1 under the source tree's fuzz/, or nothing.
beside() { find "$sources" -name "$1" -print -quit; }
missing=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  [ -d "$(beside "$name.seeds")" ] || { echo "fuzz $name: no seed inputs ($name.seeds/)"; missing=1; }
done
[ $missing -eq 0 ] || exit 1

logs=$(mktemp -d)
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$logs/$name.corpus"; mkdir -p "$corpus"
  cp -- "$(beside "$name.seeds")"/* "$corpus"/
  own=()
  options=$(beside "$name.options")
  [ -z "$options" ] || read -r -d '' -a own <"$options" || true
  dict=$(beside "$name.dict")
  [ -z "$dict" ] || own+=("-dict=$dict")
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${own[@]}" "$corpus" \
    >"$logs/$name.log" 2>&1 &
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
