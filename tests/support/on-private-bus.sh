#!/usr/bin/env bash
# Runs a command on a private session bus of its own, never the user's:
#   on-private-bus.sh COMMAND [ARG...]
# A fresh HOME and XDG_RUNTIME_DIR (mode 0700) and a bus made by dbus-run-session with no
# service activation, so nothing is started behind the command's back; the command
# starts what it needs on it. Exits with the command's status; the bus ends with
# dbus-run-session, the folders are removed.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/private-bus-XXXXXX")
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
  dbus-run-session --config-file="$work/bus.conf" -- "$@" || status=$?
exit "$status"
