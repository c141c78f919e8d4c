#!/bin/sh
# Builds the libFuzzer targets with clang (only they and the libraries they link) and runs each
# for a fixed time, several side by side, starting from its seed corpus in fuzz/corpus/<target>/
# and with its dictionary where the build writes one (<build>/fuzz/<target>.dict).
# Exits non-zero when a target crashes, times out, leaks, hits undefined behaviour or breaks one of its own checks; the
# input that did it is kept under the build folder and the command to replay it is printed.
#
#   VESTRA_FUZZ_BUILD    build folder (build-fuzz)
#   VESTRA_FUZZ_SECONDS  run time of each target in seconds (60)
#   VESTRA_FUZZ_TARGETS  the targets to run, separated by blanks (all of them)
#   VESTRA_FUZZ_JOBS     targets run side by side (the processor count)
#   VESTRA_FUZZ_CONFIGURE 0: use the build folder as it is configured (the test script's sanitizer
#                         tree, which builds the targets too)
set -eu
cd "$(dirname "$0")/.."
BUILD=${VESTRA_FUZZ_BUILD:-build-fuzz}
SECONDS_EACH=${VESTRA_FUZZ_SECONDS:-60}
ALL_TARGETS="fuzz_v1_answer fuzz_v2_receive fuzz_v2_unstuff fuzz_dapi_document fuzz_table_dump fuzz_wqf_parser fuzz_bmp_lines fuzz_tarn_answer fuzz_tlv_parse fuzz_classic_uri fuzz_http_request fuzz_ofd_reply fuzz_discovery_announcement fuzz_classic_rpc fuzz_rpc_message fuzz_facade_answers fuzz_console_rows fuzz_classic_methods"
TARGETS=${VESTRA_FUZZ_TARGETS:-$ALL_TARGETS}
JOBS=$(nproc)
if [ "$JOBS" -gt 4 ]; then JOBS=4; fi

if [ "${VESTRA_FUZZ_CONFIGURE:-1}" = 1 ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DVESTRA_FUZZ=ON -DVESTRA_TESTS=OFF -DVESTRA_BENCH=OFF \
        >/dev/null
fi
cmake --build "$BUILD" --target vestra_fuzzers -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The driver's log goes nowhere; every log switch stays on, so the logging paths run too.
export VESTRA_LOG_PATH=/dev/null

# Options of one target. The V2 receive holds up to 128 KiB of reply: its inputs must be able to
# reach beyond that (libFuzzer's default limit is 4096 bytes), as its largest seeds do.
target_options() {
    case "$1" in
        fuzz_v2_receive) echo "-max_len=196608" ;;
        *) echo "" ;;
    esac
}

# A target's dictionary, written by the build from the tables that hold its names: the option
# that passes it, or nothing for a target without one.
dictionary_option() {
    if [ -f "$BUILD/fuzz/$1.dict" ]; then echo "-dict=$BUILD/fuzz/$1.dict"; fi
}

# One target's run; prints its result line (and on failure the end of its log and how to replay).
run_target() {
    target=$1
    work="$BUILD/fuzz-corpus/$target"
    artifacts="$BUILD/fuzz-artifacts"
    log="$BUILD/fuzz-logs/$target.log"
    mkdir -p "$work" "$artifacts"
    rm -f "$artifacts/$target"-*
    # New inputs go to the build folder's corpus; the seeds in the source tree are only read.
    # shellcheck disable=SC2046 # the options are separate words
    if "$BUILD/fuzz/$target" $(target_options "$target") $(dictionary_option "$target") \
        -max_total_time="$SECONDS_EACH" \
        -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        echo "fuzz: $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
    else
        status=$?
        echo "fuzz: $target FAILED (exit $status); the last lines of $log:"
        tail -n 60 "$log"
        for input in "$artifacts/$target"-*; do
            [ -e "$input" ] && echo "fuzz: replay with: $BUILD/fuzz/$target $input"
        done
    fi
}

# Targets run side by side, one a processor (VESTRA_FUZZ_JOBS), each for its fixed time.
RUN_JOBS=${VESTRA_FUZZ_JOBS:-$(nproc)}
mkdir -p "$BUILD/fuzz-logs"
running=0
for target in $TARGETS; do
    run_target "$target" >"$BUILD/fuzz-logs/$target.out" 2>&1 &
    running=$((running + 1))
    if [ "$running" -ge "$RUN_JOBS" ]; then
        wait
        running=0
    fi
done
wait

passed=0
failed=0
for target in $TARGETS; do
    cat "$BUILD/fuzz-logs/$target.out"
    if grep -q "^fuzz: $target: " "$BUILD/fuzz-logs/$target.out"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
