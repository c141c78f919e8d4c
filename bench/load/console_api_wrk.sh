#!/bin/sh
# The HTTP console API measured as a user would: the Release console program serves on loopback,
# pinned to one core, and wrk loads it from another core with 1, 10 and 100 kept-alive
# connections (5 s each). Each request is an offline command (bench/load/console_command.lua).
#   sh bench/load/console_api_wrk.sh [build folder, default build] [server core] [client core]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
server_core=${2:-6}
client_core=${3:-7}
port=${VESTRA_WRK_PORT:-18080}
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
export VESTRA_LOG_PATH="${VESTRA_LOG_PATH:-$(mktemp -d)/vestra.log}"
taskset -c "$server_core" "$build/deskrun_vestra/deskrun" run-http-api-server "127.0.0.1:$port" \
    >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
tries=0
until curl -s -o /dev/null "http://127.0.0.1:$port/"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "the server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
for connections in 1 10 100; do
    rate=$(taskset -c "$client_core" wrk -t1 -c"$connections" -d5s \
        -s bench/load/console_command.lua "http://127.0.0.1:$port/" | awk '/Requests\/sec/ {print $2}')
    echo "connections $connections: $rate requests/s"
done
