#!/usr/bin/env bash
# The installed command-line program, as a user who installed the package meets it:
#   installed-cli.sh ROOT WORK BASE_URL PASSPHRASE VERSION
# ROOT is where the package is installed (/); WORK is a scratch folder whose certs/ holds the test
# certificates (the key encrypted with PASSPHRASE); BASE_URL is the local catalog
# server's; VERSION the package's. Each case gets its own home, XDG_CONFIG_HOME and
# XDG_DATA_HOME below WORK and runs the program from an empty working directory.
#   1. --version names the package's version.
#   2. No categories.txt: exit 2 and a message that names the config folder; the example
#      category file the package installs lists its categories.
#   3. categories.txt, certificate and key in the config folder: a test export writes a
#      workbook of five producers, its log file and the results store land in the data
#      folder (nothing in the working directory), and the store's run is listed and
#      exported again.
set -euo pipefail
root=$1
work=$2
base=$3
passphrase=$4
version=$5
cli=$root/usr/bin/producer-scraper-cli

fail() { echo "installed-cli: $*" >&2; exit 1; }

# Runs the installed program for the case folder $1 with the arguments that follow; its
# standard output and error go to $1/out.txt, its exit status is printed.
run_cli() {
  local case=$1
  shift
  mkdir -p "$case/home" "$case/cwd"
  local status=0
  (cd "$case/cwd" && exec timeout 120 env HOME="$case/home" XDG_CONFIG_HOME="$case/config" \
    XDG_DATA_HOME="$case/data" DBUS_SESSION_BUS_ADDRESS="unix:path=$case/no-bus" \
    PRODUCER_SCRAPER_BASE_URL="$base" PRODUCER_SCRAPER_CA_FILE="$work/certs/ca.pem" \
    PRODUCER_SCRAPER_KEY_PASSPHRASE="$passphrase" "$cli" "$@" </dev/null) \
    >"$case/out.txt" 2>&1 || status=$?
  echo "$status"
}

echo "installed-cli: --version"
case=$work/cli-version
[ "$(run_cli "$case" --version)" = 0 ] || fail "--version failed: $(cat "$case/out.txt")"
grep -qF "$version" "$case/out.txt" || fail "--version does not say $version: $(cat "$case/out.txt")"

echo "installed-cli: without categories.txt"
case=$work/cli-missing
status=$(run_cli "$case" categories)
[ "$status" = 2 ] || fail "categories without its file ended with $status: $(cat "$case/out.txt")"
grep -qF "$case/config/producer-scraper" "$case/out.txt" ||
  fail "the message does not name the config folder: $(cat "$case/out.txt")"

echo "installed-cli: the example category file"
case=$work/cli-example
mkdir -p "$case/example"
cp "$root/usr/share/doc/producer-scraper/examples/categories.txt" "$case/example/"
[ "$(run_cli "$case" --dir "$case/example" categories)" = 0 ] || fail "the example: $(cat "$case/out.txt")"
[ "$(grep -c $'\t' "$case/out.txt")" = 6 ] && grep -qx $'0\tПродукты питания\t0' "$case/out.txt" ||
  fail "the example does not list its six lines: $(cat "$case/out.txt")"

echo "installed-cli: a test export with everything in the config and data folders"
case=$work/cli-installed
config=$case/config/producer-scraper
data=$case/data/producer-scraper
mkdir -p "$config" "$case/results"
printf 'Молочная продукция=%s/catalog/moloko\n' "$base" >"$config/categories.txt"
cp "$work/certs/01cert.pem" "$work/certs/01key.pem" "$config/"
workbook=$case/results/out.xlsx
status=$(run_cli "$case" run --test-export --output "$workbook" "Молочная продукция")
[ "$status" = 0 ] || fail "the test export ended with $status: $(cat "$case/out.txt")"
# Debian's python3, which has openpyxl (another python3 may come first on PATH).
/usr/bin/python3 - "$workbook" <<'EOF' || fail "the workbook is not five producers under the header"
import sys
import openpyxl
rows = list(openpyxl.load_workbook(sys.argv[1], read_only=True).active.iter_rows(values_only=True))
sys.exit(0 if len(rows) == 6 and all(row[14] for row in rows[1:]) else 1)
EOF
[ -n "$(find "$data" -name 'log-*.txt' 2>/dev/null)" ] || fail "no log file in the data folder"
[ -f "$data/runs.sqlite" ] || fail "no results store in the data folder"
[ -z "$(ls -A "$case/cwd")" ] || fail "the program wrote into the working directory"
[ "$(run_cli "$case" runs)" = 0 ] || fail "runs failed: $(cat "$case/out.txt")"
awk -F'\t' 'NR == 2 && $1 == 1 && $5 == 5 { found = 1 } END { exit !found }' "$case/out.txt" ||
  fail "runs does not list the run with its five records: $(cat "$case/out.txt")"
[ "$(run_cli "$case" export 1 --output "$case/results/again.csv")" = 0 ] ||
  fail "export failed: $(cat "$case/out.txt")"
[ "$(wc -l <"$case/results/again.csv")" = 6 ] || fail "the export is not five producers under the header"
echo "installed-cli: passes"
