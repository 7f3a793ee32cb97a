#!/bin/bash
# A ticket write with its history entry against the same write before the
# history existed: builds bench_history also on the commit given (default: the
# one before the history's schema step), then runs the two builds in turn,
# twice each, and prints each write's time and the ratio.
#   bash bench/component/history-ratio.sh <build folder> [commit]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
base=${2:-$(git -C "$here" log --format=%H -1 --grep='^History of every ticket')~1}
work=$(mktemp -d /tmp/corvane-history-base.XXXXXX)
trap 'rm -rf "$work"' EXIT
git -C "$here" archive "$base" | tar -x -C "$work"
cp "$here/bench/component/bench_history.cpp" "$work/bench/component/"
sed -n '/^# A ticket write with its history entry/,$p' "$here/bench/component/CMakeLists.txt" \
    >> "$work/bench/component/CMakeLists.txt"
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" -j6 --target bench_history >/dev/null
cmake --build "$build" -j6 --target bench_history >/dev/null
filter='BM_(AddTicket|UpDateTicket)'
for round in 1 2; do
    for side in before after; do
        bin=$([ $side = before ] && echo "$work/build/bench/bench_history" || echo "$build/bench/bench_history")
        "$bin" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
            awk -F, -v side=$side -v round=$round '/^"BM_/ {gsub(/"/,"",$1); print side, round, $1, $3}'
    done
done | python3 -c '
import sys, collections
t = collections.defaultdict(list)
for line in sys.stdin:
    side, _, name, us = line.split()
    t[(side, name)].append(float(us))
for name in sorted({n for _, n in t}):
    b = sum(t[("before", name)]) / len(t[("before", name)])
    a = sum(t[("after", name)]) / len(t[("after", name)])
    print(f"{name}: before {b:.0f} us, with history {a:.0f} us, ratio {a / b:.2f}")
'
"$build/bench/bench_history" --benchmark_filter='BM_LoadTicketHistory' 2>/dev/null | grep BM_
