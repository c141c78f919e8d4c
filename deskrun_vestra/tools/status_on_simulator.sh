#!/bin/sh
# Starts the device simulator on a free loopback port, prints the device's long status through
# the console program, and stops the simulator again.
# Usage: status_on_simulator.sh [build folder, default "build"]
set -eu
build=${1:-build}
out=$(mktemp)
sim=
cleanup() {
    if [ -n "$sim" ]; then
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    rm -f "$out"
}
trap cleanup EXIT
# Keep the log out of the working folder unless asked otherwise.
export VESTRA_LOG_PATH="${VESTRA_LOG_PATH:-$build/vestra.log}"
"$build/tests/sim/vestra-sim" --tcp 0 >"$out" &
sim=$!
# The simulator prints its port once it listens.
port=
tries=0
while [ -z "$port" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$sim" 2>/dev/null; then
        echo "the device simulator did not start" >&2
        exit 1
    fi
    sleep 0.1
    port=$(head -n 1 "$out")
done
"$build/deskrun_vestra/deskrun" status -a "tcp://127.0.0.1:$port?timeout=3000"
