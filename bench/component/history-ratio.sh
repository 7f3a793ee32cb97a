#!/bin/bash
# A ticket write with its history entry against the same write before the
# history existed: builds bench_history also on the commit given (default: the
# one before the history's schema step), then runs the two builds in turn,
# twice each, and prints each write's time and the ratio (wall time, and
# "cpu" the processor time of the program), with the machine's load average
# at each run.
#   bash bench/component/history-ratio.sh <build folder> [commit]
# The sizes are CORVANE_HISTORY_SIZES (default 100000,1000000), on copies of
# the demonstration installations under CORVANE_BENCH_DATA (bench_engine's).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
base=${2:-$(git -C "$here" log --format=%H -1 --grep='^History of every ticket')~1}
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d /tmp/corvane-history-base.XXXXXX)
trap 'rm -rf "$work"' EXIT
git -C "$here" archive "$base" | tar -x -C "$work"
cp "$here/bench/component/bench_history.cpp" "$work/bench/component/"
sed -n '/^# A ticket write with its history entry/,/bench_history PROPERTIES/p' "$here/bench/component/CMakeLists.txt" \
    >> "$work/bench/component/CMakeLists.txt"
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" >/dev/null
cmake --build "$work/build" -j4 --target bench_history >/dev/null
cmake --build "$build" -j4 --target bench_history >/dev/null
filter='BM_(AddTicket|UpDateTicket|UpDateTicketShown)/'
for round in 1 2; do
    for side in before after; do
        bin=$([ $side = before ] && echo "$work/build/bench/bench_history" || echo "$build/bench/bench_history")
        echo "load $side $round $(cut -d' ' -f1-3 /proc/loadavg)"
        "$bin" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
            awk -F, -v side=$side -v round=$round '/^"BM_/ {gsub(/"/,"",$1); print side, round, $1, $3, $4}'
    done
done | python3 -c '
import sys, collections
t = collections.defaultdict(list)
for line in sys.stdin:
    if line.startswith("load "):
        print(line.strip())
        continue
    print(line.strip())
    side, _, name, us, cpu = line.split()
    t[(side, name)].append(float(us))
    t[(side, name + " cpu")].append(float(cpu))
# The save as shown (the update window) against the plain save before, the only one then.
for name in sorted({n for _, n in t}, key=lambda n: (int(n.split("/")[1]), n)):
    b = t[("before", name.replace("Shown", ""))]
    a = t[("after", name)]
    rounds = ", ".join(f"{y / x:.2f}" for x, y in zip(b, a))
    print(f"{name}: before {sum(b) / len(b):.0f} us, with history {sum(a) / len(a):.0f} us,"
          f" ratio {sum(a) / sum(b):.2f} (rounds {rounds})")
'
"$build/bench/bench_history" --benchmark_filter='BM_LoadTicketHistory' 2>/dev/null | grep BM_
