#!/usr/bin/env bash
# Builds the program for speed, makes the large and the empty account set once, runs every
# benchmark on them and prints one table: operation, program time, raw SQL time,
# program/raw, large/empty (times in ms, on the large account set). The table is also written
# as CSV to build-bench/bench.csv.
#   BENCH_DOCUMENTS (default 200000) and BENCH_LINES (default 10 per document) size the large
#   account set.
# Every bench_* target of the build is a benchmark and is run as
#   bench_NAME --large FILE --empty FILE --csv FILE
# (the convention at the top of bench/benchsupport.h): it measures those account sets and
# appends rows benchmark,operation,set,program_ms,raw_ms (set: large or empty; raw_ms empty
# where the operation has no raw SQL counterpart). A benchmark that does not follow the
# convention yet is run with the sizes as arguments; its output is shown, not tabled.
set -euo pipefail
cd "$(dirname "$0")/.."
#   BENCH_BUILD names an existing build folder to use instead of build-bench (as it is
#   configured; only the benchmarks and mkdemo are built in it).
bash scripts/deps.sh
build=${BENCH_BUILD:-build-bench}
documents=${BENCH_DOCUMENTS:-200000}
lines=${BENCH_LINES:-$((documents * 10))}
[ -n "${BENCH_BUILD:-}" ] ||
    cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF > /dev/null
benches=$(cmake --build $build --target help | grep -o '^bench_[A-Za-z0-9_]*' | grep -v '_autogen' |
    sort -u)
cmake --build $build --target mkdemo $benches > $build/bench-build.log ||
    { tail -50 $build/bench-build.log; exit 1; }

sets=$build/sets
mkdir -p $sets
large=$sets/large-$documents-$lines.Kvz
empty=$sets/empty.Kvz
if [ ! -f "$large" ]; then
    echo "making the large account set: $documents documents, $lines lines"
    start=$(date +%s%N)
    $build/bin/mkdemo --date 2026-12-15 --documents "$documents" --lines "$lines" "$large"
    echo "mkdemo,generate,large,$(( ($(date +%s%N) - start) / 1000000 ))," > $sets/generate-$documents-$lines.csv
fi
[ -f "$empty" ] || $build/bin/mkdemo --date 2026-12-15 --documents 1 --lines 1 "$empty"

raw=$build/raw.csv
: > $raw
failed=0
[ -f $sets/generate-$documents-$lines.csv ] && cat $sets/generate-$documents-$lines.csv >> $raw
for name in $benches; do
    bin=$build/bin/$name
    [ -x "$bin" ] || continue
    echo "running $name"
    if grep -q -a -- '--csv' "$bin"; then
        "$bin" --large "$large" --empty "$empty" --csv "$raw" | tee $build/$name.txt ||
            { echo "$name failed"; failed=1; }
    else
        echo "$name does not take --large/--empty/--csv (bench/benchsupport.h): run on its own, not tabled"
        "$bin" "$documents" "$lines" | tee $build/$name.txt || { echo "$name failed"; failed=1; }
    fi
done

python3 - $raw $build/bench.csv <<'PY'
import csv, sys
rows = {}
for b, op, s, prog, raw in csv.reader(open(sys.argv[1], encoding="utf-8")):
    rows.setdefault((b, op), {})[s] = (float(prog), float(raw) if raw else None)
out = [("benchmark", "operation", "program_ms", "raw_sql_ms", "program/raw", "large/empty")]
for (b, op), v in rows.items():
    large = v.get("large")
    empty = v.get("empty")
    if not large:
        continue
    prog, raw = large
    out.append((b, op, "%.2f" % prog, "" if raw is None else "%.2f" % raw,
                "" if not raw else "%.2f" % (prog / raw),
                "" if not empty or not empty[0] else "%.2f" % (prog / empty[0])))
with open(sys.argv[2], "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(out)
widths = [max(len(r[i]) for r in out) for i in range(len(out[0]))]
for r in out:
    print("  ".join(c.ljust(w) if i < 2 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
print("written to", sys.argv[2])
PY
exit $failed
