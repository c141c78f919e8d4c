#!/bin/sh
# Installs what is needed, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite; then runs it again in an optimised Release build, then the fuzz
# targets for a short while each. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
# Minutes since the given start (seconds since the epoch), with one decimal.
minutes_since() { awk -v s="$1" -v n="$(date +%s)" 'BEGIN { printf "%.1f", (n - s) / 60 }'; }
script_start=$(date +%s)
./scripts/install-deps.sh
install_min=$(minutes_since "$script_start")
# The layout of the sources: a file that differs from .clang-format fails the script, at the end,
# after every pass has run.
status=0
if sh scripts/check-format.sh; then
    format_summary="format: every file laid out as .clang-format says"
else
    format_summary="format: FAILED (check-format's lines at the start of this output say why)"
    status=1
fi
pass_start=$(date +%s)
BUILD=${VESTRA_TEST_BUILD:-build-test}
# The sanitizer pass and the fuzzers share one tree: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer with the fuzzer's coverage, unoptimised, line tables only (all a
# report needs). One build of the libraries serves the tests and the fuzz targets, and clang
# builds it in about half the time GCC takes for the sanitized tree alone.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" \
    "-DCMAKE_C_FLAGS_DEBUG=-O0 -gline-tables-only" -DVESTRA_FUZZ=ON -DVESTRA_TESTS=ON \
    -DVESTRA_TEST_SHARDS=4 >/dev/null
cmake --build "$BUILD"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:max_free_fill_size=1048576
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# ctest's output streams as it runs; its exit status and summary are kept for the totals below.
{ ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300; echo $? >"$BUILD/ctest.rc"; } \
    | tee "$BUILD/ctest.log"
[ "$(cat "$BUILD/ctest.rc")" -eq 0 ] || status=1
sanitizer_min=$(minutes_since "$pass_start")
pass_start=$(date +%s)
# The same suite in an optimised build without sanitizers: some faults (a view of a temporary,
# an uninitialised read) show only once the optimiser reuses the memory.
RELEASE=${VESTRA_RELEASE_BUILD:-build-release}
# Release builds are optimised across files (VESTRA_LTO), as shipped. That makes this tree's
# build a quarter longer on eight cores and about half again as long on two (some 16 minutes),
# more than the script can spare there: on fewer than four cores the tree is built without it.
# VESTRA_TEST_LTO=1 builds it so anywhere, VESTRA_TEST_LTO=0 never.
lto=${VESTRA_TEST_LTO:-auto}
if [ "$lto" = auto ]; then
    if [ "$(nproc)" -ge 4 ]; then lto=1; else lto=0; fi
fi
if [ "$lto" = 1 ]; then lto=ON; else lto=OFF; fi
# The test programs' own files are compiled at -O1: the faults this pass is for lie in the
# libraries, which keep -O2, and the test files then compile in about three quarters of the time.
cmake -S . -B "$RELEASE" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DVESTRA_SANITIZE=OFF -DVESTRA_TESTS=ON -DVESTRA_TEST_SHARDS=4 -DVESTRA_LTO=$lto \
    -DVESTRA_TEST_CXX_FLAGS=-O1 >/dev/null
cmake --build "$RELEASE" -j "$(nproc)"
{ ctest --test-dir "$RELEASE" --output-on-failure -j "$(nproc)" --timeout 300; echo $? >"$RELEASE/ctest.rc"; } \
    | tee "$RELEASE/ctest.log"
[ "$(cat "$RELEASE/ctest.rc")" -eq 0 ] || status=1
release_min=$(minutes_since "$pass_start")
pass_start=$(date +%s)
fuzz_summary="fuzz: not run"
if [ -x scripts/fuzz.sh ]; then
    # 30 s a target, 15 s on fewer than four cores (targets run one a core): this keeps the whole
    # script within its time on a two-core machine.
    fuzz_seconds=30
    if [ "$(nproc)" -lt 4 ]; then fuzz_seconds=15; fi
    # The targets are built already, in the sanitizer pass's tree.
    VESTRA_FUZZ_BUILD="$BUILD" VESTRA_FUZZ_CONFIGURE=0 \
        VESTRA_FUZZ_SECONDS=${VESTRA_FUZZ_SECONDS:-$fuzz_seconds} ./scripts/fuzz.sh | tee "$BUILD/fuzz.log" || true
    fuzz_summary=$(grep -E '^fuzz: [0-9]+ passed' "$BUILD/fuzz.log" || echo "fuzz: did not finish")
    echo "$fuzz_summary" | grep -q ', 0 failed$' || status=1
fi
fuzz_min=$(minutes_since "$pass_start")
pass_start=$(date +%s)
# Device contexts in parallel under ThreadSanitizer, and the Python client against a server built
# the same way: a few test programs in a tree of their own. The cold build of their libraries
# takes about 8 minutes on two cores, more than this script can spare there: it runs by default
# on four cores or more; VESTRA_TSAN=1 runs it anywhere, VESTRA_TSAN=0 never.
tsan=${VESTRA_TSAN:-auto}
if [ "$tsan" = auto ]; then
    if [ "$(nproc)" -ge 4 ]; then tsan=1; else tsan=0; fi
fi
tsan_summary="thread sanitizer build: not run (fewer than four cores; VESTRA_TSAN=1 runs it)"
if [ "$tsan" = 1 ]; then
    TSAN=${VESTRA_TSAN_BUILD:-build-tsan}
    cmake -S . -B "$TSAN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVESTRA_SANITIZE=thread \
        -DVESTRA_TESTS=ON >/dev/null
    cmake --build "$TSAN" --target test_ws_rpc_contexts deskrun vestra-sim
    { ctest --test-dir "$TSAN" -R '^(ParallelContexts[.]|ws_json_rpc_client_test[.]py$)' \
        --output-on-failure --timeout 300; echo $? >"$TSAN/ctest.rc"; } | tee "$TSAN/ctest.log"
    [ "$(cat "$TSAN/ctest.rc")" -eq 0 ] || status=1
    tsan_summary="thread sanitizer build: $(grep -E 'tests passed|tests failed out of' "$TSAN/ctest.log" \
        || echo "no summary") ($(minutes_since "$pass_start") min)"
fi
echo "== totals =="
echo "$format_summary"
{ grep -E 'tests passed|tests failed out of' "$BUILD/ctest.log" || echo "no summary"; } \
    | sed "s/^/sanitizer build: /; s/\$/ ($sanitizer_min min, build and tests)/"
{ grep -E 'tests passed|tests failed out of' "$RELEASE/ctest.log" || echo "no summary"; } \
    | sed "s/^/release build (link-time optimisation $lto): /; s/\$/ ($release_min min)/"
echo "$fuzz_summary ($fuzz_min min, build and runs)"
echo "$tsan_summary"
echo "installing: $install_min min; whole script: $(minutes_since "$script_start") min on $(nproc) cores"
exit $status
