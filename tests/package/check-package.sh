#!/usr/bin/env bash
# Checks the Debian package as a user would meet it:
#   check-package.sh PACKAGE BUILD_DIR
# lintian, desktop-file-validate and appstreamcli validate pass; the package holds each
# program, hardened, with its man page, the desktop entry, its icon, the metainfo and the
# example files, all of one version; and, installed for real with dpkg -i (as root: the
# test command runs as root; removed again at the end, however the check ends), the
# installed window (tests/package/installed-window.sh, on a virtual X display) and the
# installed command line (tests/package/installed-cli.sh) run the installed way: they find
# their categories, certificate and key in the config folder and write their logs into the
# data folder, both named by XDG_CONFIG_HOME and XDG_DATA_HOME, and the window puts its
# workbook into the documents folder. BUILD_DIR gives the local catalog server
# (demo/catalog-server) that the installed programs fetch from. Checks of several
# checkouts on one machine take turns (a lock in /run/lock); a producer-scraper that was
# installed before the check is left alone and the check refuses to run.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PACKAGE BUILD_DIR" >&2
  exit 2
fi
package=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
sources=$(cd "$here/../.." && pwd)

fail() { echo "check-package: $*" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
installed=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$installed" ]; then dpkg -r producer-scraper >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "check-package: lintian"
if ! lintian --fail-on warning "$package" >"$work/lintian.txt" 2>&1; then
  cat "$work/lintian.txt" >&2
  fail "lintian refuses the package"
fi

root=$work/root
dpkg-deb -x "$package" "$root"

echo "check-package: contents"
desktop=$(find "$root/usr/share/applications" -name '*.desktop')
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[ "$(wc -l <<<"$desktop")" -eq 1 ] && [ -n "$desktop" ] || fail "not one desktop entry: $desktop"
[ "$(wc -l <<<"$metainfo")" -eq 1 ] && [ -n "$metainfo" ] || fail "not one metainfo file: $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $(basename "$desktop")"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $(basename "$metainfo")"

id=$(basename "$desktop" .desktop)
[ "$(basename "$metainfo" .metainfo.xml)" = "$id" ] || fail "the metainfo is not named $id"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no icon $id.svg in hicolor"
grep -qx 'Categories=Network;' "$desktop" || fail "the desktop entry is not in Network"
grep -q '^Name\[ru\]=' "$desktop" && grep -q '^Comment\[ru\]=' "$desktop" ||
  fail "the desktop entry has no Russian name and comment"
for program in producer-scraper producer-scraper-cli; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
  [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "no man page for $program"
  grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
  bash "$sources/scripts/check-hardening.sh" "$root/usr/bin/$program" >/dev/null ||
    fail "/usr/bin/$program lost its hardening"
done

version=$(dpkg-deb -f "$package" Version)
[[ $(basename "$package") == producer-scraper_${version}_$(dpkg-deb -f "$package" Architecture).deb ]] ||
  fail "the package's file name does not carry its version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
zcat "$root/usr/share/doc/producer-scraper/changelog.gz" | head -n 1 | grep -qF "($version)" ||
  fail "the changelog's entry is not $version"
[ -n "$(dpkg-deb -f "$package" Depends)" ] || fail "the package has no dependencies"
for example in categories.txt settings.ini; do
  cmp -s "$root/usr/share/doc/producer-scraper/examples/$example" "$sources/packaging/examples/$example" ||
    fail "the package holds no example $example"
done

echo "check-package: installing it for real"
[ "$(id -u)" = 0 ] || fail "installing the package needs root (the test command runs as root)"
exec 9>/run/lock/producer-scraper-package-test.lock
flock -w 600 9 || fail "another check of the package holds the machine's installation for 10 minutes"
if dpkg-query -W -f='${Status}' producer-scraper 2>/dev/null | grep -q "install ok installed"; then
  fail "producer-scraper is installed on this machine: the check installs and removes its own (dpkg -r producer-scraper first)"
fi
installed=yes
dpkg -i "$package" >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt" >&2; fail "dpkg -i refuses the package"; }
for program in producer-scraper producer-scraper-cli; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not installed in /usr/bin"
done

echo "check-package: the installed window"
passphrase=$(openssl rand -hex 16)
bash "$sources/tests/support/make-test-certs.sh" "$work/certs" "$passphrase" >/dev/null 2>&1
"$build/demo/catalog-server" --port 0 --certs "$work/certs" >"$work/server.out" 2>&1 &
server_pid=$!
base=
for _ in $(seq 1 100); do  # until it listens, at most about 10 s
  base=$(sed -n 's/^catalog-server: listening on //p' "$work/server.out")
  [ -n "$base" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "the catalog server did not start: $(cat "$work/server.out")"
  sleep 0.1
done
[ -n "$base" ] || fail "the catalog server does not listen"

timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$here/installed-window.sh" / "$work" "$base" "$passphrase"

echo "check-package: the installed command line"
bash "$here/installed-cli.sh" / "$work" "$base" "$passphrase" "$version"

echo "check-package: removing it"
dpkg -r producer-scraper >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt" >&2; fail "dpkg -r fails"; }
installed=
[ ! -e /usr/bin/producer-scraper ] || fail "dpkg -r left /usr/bin/producer-scraper"
echo "check-package: the package passes"
