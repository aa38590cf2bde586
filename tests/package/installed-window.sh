#!/usr/bin/env bash
# The installed window on the X display of DISPLAY (check-package.sh runs it under
# xvfb-run), as a user who installed the package meets it:
#   installed-window.sh ROOT WORK BASE_URL PASSPHRASE
# ROOT is where the package is installed (/); WORK is a scratch folder whose certs/ holds
# the test certificates (the key encrypted with PASSPHRASE); BASE_URL is the local catalog
# server's. Each case gets its own home, XDG_CONFIG_HOME, XDG_DATA_HOME and temp folder
# below WORK and starts the program from an empty working directory, with a stand-in for
# the desktop's opener that notes the file it is given.
#   1. No site (the package names none): the "Настройки" dialog comes first.
#   2. No categories.txt: the message box that asks for it, and both folders made 0700.
#   3. categories.txt, certificate and key in the config folder, the documents folder named
#      in user-dirs.dirs: the window opens; a click on the first category and on СТАРТ
#      makes a test export whose log file and results store land in the data folder and
#      whose workbook lands in the documents folder's "Производители", with the user's
#      usual mode, and is handed to the opener; nothing stays in the temp folder.
# Every wait is bounded; the program is ended by its pid.
set -euo pipefail
root=$1
work=$2
base=$3
passphrase=$4
program=$root/usr/bin/producer-scraper

fail() { echo "installed-window: $*" >&2; exit 1; }

program_pid=
stop_program() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
  fi
}
trap stop_program EXIT

# Starts the installed program for the case folder $1, with the site unless $2 is "no-site".
start_program() {
  local case=$1 site=(PRODUCER_SCRAPER_BASE_URL="$base")
  [ "${2:-}" = no-site ] && site=()
  mkdir -p "$case/home" "$case/cwd" "$case/bin" "$case/tmp"
  cat >"$case/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >> '$case/opened.txt'
EOF
  chmod +x "$case/bin/xdg-open"
  (cd "$case/cwd" && umask 022 && exec env -u PRODUCER_SCRAPER_BASE_URL HOME="$case/home" \
    XDG_CONFIG_HOME="$case/config" XDG_DATA_HOME="$case/data" TMPDIR="$case/tmp" \
    PATH="$case/bin:$PATH" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$case/no-bus" \
    "${site[@]}" PRODUCER_SCRAPER_CA_FILE="$work/certs/ca.pem" \
    PRODUCER_SCRAPER_KEY_PASSPHRASE="$passphrase" "$program" >"$case/program.out" 2>&1) &
  program_pid=$!
}

# The id of the first window whose name begins with $1, polled for at most 20 s.
window_named() {
  local window
  for _ in $(seq 1 200); do
    window=$(xwininfo -root -tree | awk -v name="\"$1" 'index($0, name) { print $1; exit }')
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$case/program.out")"
    sleep 0.1
  done
  fail "no window named \"$1\" appeared"
}

mode_of() { stat -c %a "$1"; }

echo "installed-window: a first start without a site"
case=$work/no-site
start_program "$case" no-site
window_named "Настройки" >/dev/null
stop_program

echo "installed-window: without categories.txt"
case=$work/missing
start_program "$case"
window_named "Не найден файл с рубриками" >/dev/null
for folder in "$case/config/producer-scraper" "$case/data/producer-scraper"; do
  [ "$(mode_of "$folder")" = 700 ] || fail "$folder is not 0700"
done
stop_program

echo "installed-window: categories, certificate and key in the config folder"
case=$work/installed
config=$case/config/producer-scraper
mkdir -p "$config"
printf 'Молочная продукция=%s/catalog/moloko\n' "$base" >"$config/categories.txt"
cp "$work/certs/01cert.pem" "$work/certs/01key.pem" "$config/"
printf 'XDG_DOCUMENTS_DIR="$HOME/Документы"\n' >"$case/config/user-dirs.dirs"
results=$case/home/Документы/Производители
start_program "$case"
window=$(window_named "Парсер производителей")
sleep 1  # the first paint
# The category list's first row, then СТАРТ (the designed layout; «Тестовая выгрузка» is
# ticked at start).
xdotool mousemove --window "$window" 60 36 click 1
sleep 0.3
xdotool mousemove --window "$window" 378 39 click 1

log=
for _ in $(seq 1 900); do  # the run's end, at most about 90 s
  log=$(find "$case/data/producer-scraper" -name 'log-*.txt' 2>/dev/null | head -n 1)
  [ -n "$log" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$case/program.out")"
  sleep 0.1
done
[ -n "$log" ] || fail "no log file in the data folder"
sleep 0.5  # the log file is written whole before anything else happens; leave it be
for line in ": Подключаемся к сайту..." ": Сбор данных завершен" ": Файл с результатами: "; do
  grep -qF "$line" "$log" || { cat "$log" >&2; fail "the log has no \"$line\""; }
done
grep -q 'ERROR_' "$log" && { cat "$log" >&2; fail "the run had failed fetches"; }
opened=$(head -n 1 "$case/opened.txt" 2>/dev/null || true)
[[ $opened == *.xlsx && -s $opened ]] || fail "the opener got no workbook: '$opened'"
[[ $opened == "$results/Производители "*.xlsx ]] || fail "the workbook is not in $results: '$opened'"
[ "$(mode_of "$opened")" = 644 ] || fail "the workbook's mode is $(mode_of "$opened"), not the usual 644"
grep -qF ": Файл с результатами: $opened" "$log" || fail "the log does not name $opened"
leftover=$(find "$case/tmp" -maxdepth 1 -name 'producer-scraper-*')
[ -z "$leftover" ] || fail "the temp folder keeps $leftover"
[ -f "$case/data/producer-scraper/runs.sqlite" ] || fail "no results store in the data folder"
[ -z "$(ls -A "$case/cwd")" ] || fail "the program wrote into the working directory"
stop_program
echo "installed-window: passes"
