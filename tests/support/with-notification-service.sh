#!/usr/bin/env bash
# Runs a command on a private session bus of its own, never the user's, with Debian's
# python3-dbusmock serving its notification-daemon template as the desktop's notification
# service (org.freedesktop.Notifications), or with no such service (--no-service):
#   with-notification-service.sh [--no-service] COMMAND [ARG...]
# The bus is on-private-bus.sh's: a fresh HOME and XDG_RUNTIME_DIR, no service activation,
# so nothing else comes up on it. Exits with the command's status; the mock it started is
# ended by its id.
set -euo pipefail

if [ "${1:-}" = --on-private-bus ]; then
  shift
  service=$1
  shift
  [ "$service" = yes ] || exec "$@"
  /usr/bin/python3 -m dbusmock --template notification_daemon >/dev/null 2>&1 &
  mock=$!
  trap 'kill "$mock" 2>/dev/null || true; wait "$mock" 2>/dev/null || true' EXIT
  for _ in $(seq 200); do  # at most about 10 s
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
        grep -q 'boolean true'; then
      "$@" && exit 0 || exit $?
    fi
    sleep 0.05
  done
  echo "with-notification-service: the notification service did not come up" >&2
  exit 1
fi

service=yes
if [ "${1:-}" = --no-service ]; then
  service=no
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--no-service] COMMAND [ARG...]" >&2; exit 2; }
exec bash "$(dirname "$0")/on-private-bus.sh" bash "$0" --on-private-bus "$service" "$@"
