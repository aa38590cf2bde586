#!/usr/bin/env bash
# Builds the program and starts it on the bundled demo catalog, from a fresh clone:
#   bash scripts/run-demo.sh            build, serve the demo catalog, open the window
#   bash scripts/run-demo.sh --prepare  only build and fill the run folder demo-run/
#
# The demo catalog is served by the local catalog server on https://127.0.0.1:48443 with
# freshly made certificates; the run folder demo-run/ (git-ignored) holds a copy of the
# program, the demo categories.txt beside it and the client certificate and key. The
# key's pass phrase is made up anew for every demo and handed over in the environment
# only. The server is stopped when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/demo
run=$root/demo-run
port=48443

bash scripts/setup.sh

echo "run-demo: building into build/demo"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPRODUCER_SCRAPER_BASE_URL="https://127.0.0.1:$port" >/dev/null
cmake --build "$build" -j "$(nproc)" --target producer-scraper catalog-server

echo "run-demo: preparing demo-run/"
passphrase=$(openssl rand -hex 16)
rm -rf "$run"
mkdir -p "$run/certs"
bash tests/support/make-test-certs.sh "$run/certs" "$passphrase"
cp "$build/app/window/producer-scraper" "$run/"
cp demo/categories.txt "$run/"
cp "$run/certs/01cert.pem" "$run/certs/01key.pem" "$run/"

case "$run/" in
  */[Tt][Ee][Mm][Pp]/*)
    echo "run-demo: the program refuses to run from a folder named Temp: clone elsewhere" >&2
    exit 1 ;;
esac
[ "${1:-}" = "--prepare" ] && exit 0

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-demo: no display: start it from a desktop session (or set QT_QPA_PLATFORM)" >&2
  exit 1
fi

server_binary=$build/demo/catalog-server
"$server_binary" --port "$port" --certs "$run/certs" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do  # until the server listens, at most about 10 s
  kill -0 "$server_pid" 2>/dev/null || { echo "run-demo: the demo server did not start" >&2; exit 1; }
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
echo "run-demo: demo catalog on https://127.0.0.1:$port (server pid $server_pid)"

cd "$run"
PRODUCER_SCRAPER_BASE_URL="https://127.0.0.1:$port" \
PRODUCER_SCRAPER_CA_FILE="$run/certs/ca.pem" \
PRODUCER_SCRAPER_KEY_PASSPHRASE="$passphrase" \
  ./producer-scraper
