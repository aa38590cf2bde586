#!/usr/bin/env bash
# Runs a command against a private desktop keyring of its own, never the user's:
#   with-private-keyring.sh COMMAND [ARG...]
# A fresh HOME and XDG_RUNTIME_DIR (mode 0700), a private session bus (dbus-run-session,
# with no service activation, so nothing is started behind the command's back) and on it
# an unlocked keyring daemon with the Secret Service only. PRIVATE_KEYRING=1 tells the
# command where it is. Exits with the command's status; the daemon it started is ended
# by its id, the bus ends with dbus-run-session, the folders are removed.
set -euo pipefail

if [ "${1:-}" = --on-private-bus ]; then
  shift
  printf '%s' private-keyring-password |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do  # at most about 5 s
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; then
      PRIVATE_KEYRING=1 "$@" && exit 0 || exit $?
    fi
    sleep 0.05
  done
  echo "with-private-keyring: the keyring daemon did not come up" >&2
  exit 1
fi

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/private-keyring-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/runtime"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
status=0
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  dbus-run-session --config-file="$work/bus.conf" -- bash "$0" --on-private-bus "$@" ||
  status=$?
exit "$status"
