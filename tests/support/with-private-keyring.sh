#!/usr/bin/env bash
# Runs a command against a private desktop keyring of its own, never the user's:
#   with-private-keyring.sh COMMAND [ARG...]
# A private session bus (on-private-bus.sh: a fresh HOME and XDG_RUNTIME_DIR, no service
# activation) and on it an unlocked keyring daemon with the Secret Service only.
# PRIVATE_KEYRING=1 tells the command where it is. Exits with the command's status; the
# daemon it started is ended by its id.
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
exec bash "$(dirname "$0")/on-private-bus.sh" bash "$0" --on-private-bus "$@"
