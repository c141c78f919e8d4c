#!/bin/sh
# Installs what is needed, builds the driver and the console program, and runs the main job.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESTRA_TESTS=ON >/dev/null
cmake --build build
sh deskrun_vestra/tools/status_on_simulator.sh build
