#!/bin/sh
# bench_ws_json_rpc of two builds, interleaved round by round on the same cores, and the median
# calls per second of each benchmark over the rounds: the figures compare within one run.
#
#   sh bench/compare_ws_json_rpc.sh BEFORE_PROGRAM AFTER_PROGRAM [ROUNDS] [CORES]
#   sh bench/compare_ws_json_rpc.sh /work/base/build/bench/bench_ws_json_rpc \
#       build-rel/bench/bench_ws_json_rpc 5 0,1
set -eu
before=$1
after=$2
rounds=${3:-5}
cores=${4:-0,1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=1
while [ "$i" -le "$rounds" ]; do
    for side in before after; do
        if [ "$side" = before ]; then program=$before; else program=$after; fi
        VESTRA_LOG_PATH=/dev/null taskset -c "$cores" "$program" --benchmark_min_time=2 \
            --benchmark_format=csv 2>/dev/null |
            awk -F, -v side="$side" '/^"BM_/ { gsub(/"/, "", $1); print side, $1, $7 }' \
            >>"$out/figures"
    done
    i=$((i + 1))
done
# One line per benchmark: the median calls per second before and after, and their ratio.
sort -k2,2 -k1,1 -k3,3n "$out/figures" | awk '
    { key = $2; values[$1 " " key] = values[$1 " " key] " " $3; keys[key] = 1 }
    function median(list,   n, a) { n = split(list, a, " "); return a[int((n + 1) / 2)] }
    END {
        printf "%-28s %12s %12s %7s\n", "benchmark", "before/s", "after/s", "ratio"
        for (key in keys) {
            b = median(values["before " key]); a = median(values["after " key])
            printf "%-28s %12.0f %12.0f %7.3f\n", key, b, a, a / b
        }
    }' | sort
