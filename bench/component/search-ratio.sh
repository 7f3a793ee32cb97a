#!/bin/bash
# The knowledge-base search against its references, round by round: the
# component's kept Jobs object (bench_engine) and, in a process of its own,
# plain SQLite 3.40 with an FTS5 trigram index over an unencrypted copy of the
# same tickets (bench_search_reference), at each size in turn, the two taking
# turns at going first. Prints each round's load (/proc/loadavg) and, per size
# and word, the medians of CPU time and the goal's ratio:
#   words in about 1, 4 and 9 % of the tickets: component / FTS5 trigram <= 1.0
#   the word in every ticket: component / warm LIKE scan <= 1.2 (both the raw
#   SQLCipher engine of bench_engine and plain SQLite's scan of the copy)
# The word in one ticket is shown against FTS5 too (no goal).
#   bash bench/component/search-ratio.sh <build folder> [rounds (3)] [sizes (100000,1000000)]
# The installations are bench_engine's (CORVANE_BENCH_DATA); the unencrypted
# copies and the FTS5 index are made at the first run and kept beside them.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
rounds=${2:-3}
sizes=${3:-100000,1000000}
engine="$build/bench/bench_engine"
reference="$build/bench/bench_search_reference"
[[ -x $engine && -x $reference ]] || { echo "build bench_engine and bench_search_reference first" >&2; exit 1; }
out=$(mktemp -d /tmp/corvane-search-ratio.XXXXXX)
trap 'rm -rf "$out"' EXIT

declare -A folder
for n in ${sizes//,/ }; do
    folder[$n]=$(CORVANE_ENGINE_SIZES=$n "$engine" --plain-copy | tail -1)
done

# At least two seconds of each, so that a call of a few milliseconds is timed
# hundreds of times and the broadest at least twice.
component() { # size round
    CORVANE_ENGINE_SIZES=$1 "$engine" --benchmark_min_time=2 --benchmark_filter='^BM_(Jobs_SearchProblem/[0-9]+/[01235]|Raw_SearchProblem/[0-9]+/5)$' \
        --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/component-$1-$2.json" >/dev/null 2>&1
}
ref() { # size round
    "$reference" --copy="${folder[$1]}" --benchmark_min_time=2 --benchmark_filter='^BM_(Fts5_Search/[0-9]+/[0123]|Plain_LikeScan/[0-9]+/5)$' \
        --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/reference-$1-$2.json" >/dev/null 2>&1
}

for ((r = 1; r <= rounds; ++r)); do
    for n in ${sizes//,/ }; do
        echo "round $r, $n closed tickets, load before: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/load.txt"
        if ((r % 2)); then component "$n" "$r"; ref "$n" "$r"; else ref "$n" "$r"; component "$n" "$r"; fi
        echo "round $r, $n closed tickets, load after:  $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/load.txt"
    done
done
cat "$out/load.txt"

python3 - "$out" "$sizes" <<'EOF'
import glob, json, os, statistics, sys
out, sizes = sys.argv[1], [int(s) for s in sys.argv[2].split(',')]
cpu, rows, byRound = {}, {}, {}
for path in sorted(glob.glob(os.path.join(out, '*.json'))):
    rnd = int(os.path.basename(path).rsplit('-', 1)[1].split('.')[0])
    for b in json.load(open(path))['benchmarks']:
        if b.get('run_type') == 'aggregate':
            continue
        name = b['name']
        ms = b['cpu_time'] * {'ns': 1e-6, 'us': 1e-3, 'ms': 1, 's': 1e3}[b['time_unit']]
        cpu.setdefault(name, []).append(ms)
        byRound[(name, rnd)] = ms
        rows[name] = int(b.get('rows', 0))
med = lambda name: statistics.median(cpu[name]) if name in cpu else float('nan')
# The ratio of each round's own pair, lowest and highest.
def spread(ours, theirs):
    r = [byRound[(ours, k)] / byRound[(theirs, k)] for (n, k) in byRound if n == ours and (theirs, k) in byRound]
    return f'{min(r):.2f}-{max(r):.2f}' if r else '-'

words = {0: 'one ticket', 1: '1 %', 2: '4 %', 3: '9 %', 5: 'every ticket'}
print('\nCPU time, median of the rounds (ms); ratio = component / reference')
print(f"{'size':>9} {'word':<13} {'rows':>8} {'component':>10} {'reference':>27} {'ratio':>6} {'rounds':>10} {'goal':>6}")
for n in sizes:
    for k, word in words.items():
        ours = f'BM_Jobs_SearchProblem/{n}/{k}'
        refs = [(f'BM_Fts5_Search/{n}/{k}', 'FTS5 trigram', 1.0)] if k != 5 else \
               [(f'BM_Raw_SearchProblem/{n}/{k}', 'raw SQLCipher scan', 1.2),
                (f'BM_Plain_LikeScan/{n}/{k}', 'plain SQLite scan', 1.2)]
        for name, what, goal in refs:
            if rows.get(ours) != rows.get(name):
                print(f'  rows differ: {ours} {rows.get(ours)} against {name} {rows.get(name)}')
            ratio = med(ours) / med(name)
            goalText = f'{goal:.1f}' if k else '-'
            mark = '' if not k else (' met' if ratio <= goal else ' MISSED')
            print(f'{n:>9} {word:<13} {rows.get(ours, 0):>8} {med(ours):>10.2f} {what:>18} {med(name):>8.2f} '
                  f'{ratio:>6.2f} {spread(ours, name):>10} {goalText:>6}{mark}')
EOF
