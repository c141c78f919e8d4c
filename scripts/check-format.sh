#!/bin/sh
# Checks that every tracked C and C++ source file is laid out as .clang-format says. Lists the
# files that differ and exits 1 when there is any; exits 2 when the check cannot run.
# VESTRA_CLANG_FORMAT names another clang-format program.
set -eu
cd "$(dirname "$0")/.."
clang_format=${VESTRA_CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: $clang_format not found (scripts/install-deps.sh installs it)" >&2
    exit 2
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check-format: not a git checkout: the files to check are the tracked ones" >&2
    exit 2
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# One clang-format per processor, a few dozen files each. --dry-run --Werror reports every place
# that differs as "<file>:<line>:<column>: error: code should be clang-formatted".
status=0
git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp' |
    xargs -0 -r -n 32 -P "$(nproc)" "$clang_format" --dry-run --Werror >/dev/null 2>"$report" ||
    status=$?
differing=$(sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: code should be clang-formatted.*$/\1/p' \
    "$report" | sort -u)
if [ -n "$differing" ]; then
    echo "$differing"
    echo "check-format: files that differ from .clang-format: $(echo "$differing" | wc -l)" \
        "(clang-format -i <file> lays one out)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    # clang-format failed for another reason (an unreadable file, a bad .clang-format).
    cat "$report" >&2
    echo "check-format: clang-format failed" >&2
    exit 2
fi
echo "check-format: every file is laid out as .clang-format says"
