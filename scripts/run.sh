#!/bin/sh
# Installs what is needed, builds the console program and the device simulator (nothing else),
# and runs the main job.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESTRA_TESTS=OFF -DVESTRA_SIM=ON >/dev/null
cmake --build build --target deskrun vestra-sim
sh deskrun_vestra/tools/status_on_simulator.sh build
