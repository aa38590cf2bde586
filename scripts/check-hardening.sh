#!/usr/bin/env bash
# Checks with readelf that an executable carries the release hardening: a
# position-independent executable (PIE), relocations bound at start (BIND_NOW), a
# read-only relocation segment (GNU_RELRO), the stack protector (__stack_chk_fail) and a
# stack that cannot execute. Prints what is missing and fails when anything is.
#   check-hardening.sh PROGRAM     checks PROGRAM
#   check-hardening.sh --self-test builds small programs that each lack one property
#                                  and checks that the check names exactly that one
set -euo pipefail

# Prints the missing properties of $1, one per line.
missing_properties() {
  local program=$1 header dynamic segments symbols
  header=$(readelf -hW "$program")
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" && grep -Eq 'FLAGS_1.*PIE' <<<"$dynamic" \
    || echo PIE
  grep -Eq '\(FLAGS\).*BIND_NOW|\(BIND_NOW\)|FLAGS_1.*NOW' <<<"$dynamic" || echo BIND_NOW
  grep -Eq '^[[:space:]]*GNU_RELRO' <<<"$segments" || echo GNU_RELRO
  grep -Eq '__stack_chk_fail' <<<"$symbols" || echo STACK_PROTECTOR
  grep -Eq '^[[:space:]]*GNU_STACK([[:space:]]+[^[:space:]]+){5}[[:space:]]+RW[[:space:]]' \
    <<<"$segments" || echo NOEXECSTACK
}

check() {
  local program=$1 missing
  [ -x "$program" ] || { echo "hardening: no program at $program"; return 1; }
  missing=$(missing_properties "$program")
  if [ -n "$missing" ]; then
    echo "hardening: $program lacks: $(paste -sd ' ' <<<"$missing")"
    return 1
  fi
  echo "hardening: $program has PIE, BIND_NOW, GNU_RELRO, the stack protector, no executable stack"
}

self_test() {
  local dir source failed=0
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' RETURN
  source=$dir/probe.cpp
  # A local array and a call that cannot be seen through, so the stack protector is used.
  cat >"$source" <<'CPP'
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
  char buffer[64];
  std::strncpy(buffer, argc > 1 ? argv[1] : "probe", sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  std::puts(buffer);
}
CPP
  local hardened=(-O2 -fPIE -pie -fstack-protector-strong -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  # name | options after the hardened ones | the property expected missing
  local cases=(
    "hardened||"
    "no PIE|-fno-PIE -no-pie|PIE"
    "lazy binding|-Wl,-z,lazy|BIND_NOW"
    "no RELRO|-Wl,-z,norelro|GNU_RELRO"
    "no stack protector|-fno-stack-protector|STACK_PROTECTOR"
    "executable stack|-Wl,-z,execstack|NOEXECSTACK"
  )
  local entry name options expected found
  for entry in "${cases[@]}"; do
    IFS='|' read -r name options expected <<<"$entry"
    # shellcheck disable=SC2086  # the options are words
    c++ "${hardened[@]}" $options "$source" -o "$dir/probe"
    found=$(missing_properties "$dir/probe" | paste -sd ' ')
    if [ "$found" = "$expected" ]; then
      echo "hardening self-test: $name: ${expected:-nothing} missing, as expected"
    else
      echo "hardening self-test: $name: expected missing '${expected}', found '${found}'"
      failed=1
    fi
  done
  return $failed
}

case "${1:-}" in
  --self-test) self_test ;;
  "") echo "usage: $0 PROGRAM | --self-test"; exit 2 ;;
  *) check "$1" ;;
esac
