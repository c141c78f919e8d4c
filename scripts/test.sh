#!/bin/sh
# Installs what is needed, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${VESTRA_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTRA_SANITIZE=ON -DVESTRA_TESTS=ON >/dev/null
cmake --build "$BUILD"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300 || status=$?
if [ -x scripts/fuzz.sh ]; then
    ./scripts/fuzz.sh || status=$?
fi
exit $status
