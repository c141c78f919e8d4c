#!/bin/sh
# bench_ws_json_rpc of two builds, interleaved round by round on the same cores. For each
# benchmark: the median calls per second of each build over the rounds, the ratio of those
# medians, and the ratios of the two runs of each round (the median, the lowest and the highest).
# The host's speed drifts within minutes on a shared machine: the two runs of a round see the same
# host, so their ratios show what the build changes, and their spread how far to trust it.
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
            awk -F, -v side="$side" -v round="$i" \
                '/^"BM_/ { gsub(/"/, "", $1); print side, $1, $7, round }' \
            >>"$out/figures"
    done
    i=$((i + 1))
done
# One line per benchmark: the median calls per second before and after, their ratio, and the
# median, lowest and highest of the rounds' own ratios.
printf "%-32s %10s %10s %7s %7s %13s\n" benchmark before/s after/s ratio paired "paired range"
sort -k2,2 -k1,1 -k3,3n "$out/figures" | awk '
    {
        key = $2; values[$1 " " key] = values[$1 " " key] " " $3; keys[key] = 1
        run[$1 " " key " " $4] = $3
        if ($4 > rounds) rounds = $4
    }
    function median(list,   n, a) { n = split(list, a, " "); return a[int((n + 1) / 2)] }
    END {
        for (key in keys) {
            b = median(values["before " key]); a = median(values["after " key])
            n = 0; delete r
            for (i = 1; i <= rounds; i++) {
                if (run["before " key " " i] > 0 && ("after " key " " i) in run)
                    r[++n] = run["after " key " " i] / run["before " key " " i]
            }
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && r[j - 1] > r[j]; j--) {
                    t = r[j]; r[j] = r[j - 1]; r[j - 1] = t
                }
            printf "%-32s %10.0f %10.0f %7.3f %7.3f %6.3f-%.3f\n", key, b, a, a / b,
                r[int((n + 1) / 2)], r[1], r[n]
        }
    }' | sort
