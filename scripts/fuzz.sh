#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the regression inputs of crashes found earlier, and
# fuzzes each target:
#   bash scripts/fuzz.sh            a short run of each target (FUZZ_SECONDS, default 15 s)
#   bash scripts/fuzz.sh --long     FUZZ_RUNS executions of each target (default 1,000,000)
# FUZZ_TARGETS (blank-separated) picks some of the targets.
# Prints the executions and crashes of each target; a crash (its input is saved as
# build-fuzz/crashes/<target>/crash-*) fails the script. A crash input, once fixed, is copied
# into fuzz/regressions/<target>/ so that every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
long=0
[ "${1:-}" = "--long" ] && long=1

bash scripts/deps.sh
need=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${need[@]}"
fi

build=build-fuzz
targets=(${FUZZ_TARGETS:-fuzz_backup fuzz_open fuzz_prefix fuzz_capitals fuzz_conditions})
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF > /dev/null
cmake --build $build --target "${targets[@]}" mktemplate > $build/build.log || { tail -50 $build/build.log; exit 1; }

# Seeds: the template for the opener, backups of small contents for the decoder, a few rows
# for the prefix match, amounts for the capitals, and filled condition rows.
seeds=$build/seeds
rm -rf $seeds
mkdir -p $seeds/fuzz_open $seeds/fuzz_backup $seeds/fuzz_prefix $seeds/fuzz_capitals \
    $seeds/fuzz_conditions
ASAN_OPTIONS=detect_leaks=0 $build/bin/mktemplate $seeds/template.Kvz > /dev/null
python3 - "$seeds" <<'PY'
import shutil, sqlite3, struct, sys, zlib, os
seeds = sys.argv[1]
# The opener's seed: the template with 512-byte pages and without the condition rows, a
# sixth of its size, so that the fuzzer writes and opens it several times faster.
small = os.path.join(seeds, "fuzz_open", "small.Kvz")
shutil.copy(os.path.join(seeds, "template.Kvz"), small)
db = sqlite3.connect(small)
for table in ("sel_field", "sel_mysql", "sel_OP", "sel_log"):
    db.execute("DELETE FROM " + table)
db.commit()
db.execute("PRAGMA page_size=512")
db.execute("VACUUM")
db.close()
data = open(os.path.join(seeds, "template.Kvz"), "rb").read()
open(os.path.join(seeds, "fuzz_open", "header.Kvz"), "wb").write(data[:4096])
# The decoder does not look at what the content is, so small contents keep it fast.
for name, content in (("header.dbk", data[:4096]), ("small.dbk", b"SQLite format 3\0" + b"x" * 84),
                      ("empty.dbk", b"")):
    open(os.path.join(seeds, "fuzz_backup", name), "wb").write(struct.pack("<i", len(content)) + zlib.compress(content))
for i, rows in enumerate([["a", "abc", "ab", "b"], ["10%", "10%x", "10x", "%"], ["a_b", "axb", "a_"],
                          ["O'", "O'Brien", "O"], ["商品", "商品一", "品"]]):
    open(os.path.join(seeds, "fuzz_prefix", "rows%d" % i), "wb").write("\x1e".join(rows).encode())
for i, amount in enumerate([1234.5, 1.005, -0.125, 100010000.0, 9999999999999.98, 0.0]):
    open(os.path.join(seeds, "fuzz_capitals", "double%d" % i), "wb").write(struct.pack("<d", amount))
for i, typed in enumerate(["1.005", "-12e3", "0.004", "20.5"]):
    open(os.path.join(seeds, "fuzz_capitals", "text%d" % i), "wb").write(typed.encode())
# Condition rows: a list byte, then per row the column, comparison and logic picks and the
# value (the lists offer 单据号, 日期, 状态, 业务员, 制单人, 金额; 等于 .. 包含; 并且, 或者).
for i, rows in enumerate([[b"\x01\x00\x00" + "2026-01-01".encode()],
                          [b"\x00\x04\x01" + "O'Brien%_".encode(), b"\x05\x02\x00" + b"12.5"],
                          [b"\x03\x04\x00" + "业务".encode(), b"\x02\x00\x01" + "正常".encode()]]):
    open(os.path.join(seeds, "fuzz_conditions", "rows%d" % i), "wb").write(bytes([i]) + b"\x1e".join(rows))
PY

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for t in "${targets[@]}"; do
    bin=$build/bin/$t
    regressions=(fuzz/regressions/$t/*)
    if [ -e "${regressions[0]}" ]; then
        "$bin" "${regressions[@]}" > $build/$t.regressions.log 2>&1 ||
            { echo "$t: a regression input crashes again (see $build/$t.regressions.log)"; failed=1; }
    fi
    corpus=$build/corpus/$t
    crashes=$build/crashes/$t
    mkdir -p "$corpus" "$crashes"
    started=$build/$t.started
    touch "$started"
    max_len=1024
    [ "$t" = fuzz_open ] && max_len=$(( $(stat -c %s $seeds/fuzz_open/small.Kvz) + 4096 ))
    [ "$t" = fuzz_backup ] && max_len=16384
    if [ $long = 1 ]; then
        budget=(-runs="${FUZZ_RUNS:-1000000}")
    else
        budget=(-max_total_time="${FUZZ_SECONDS:-15}")
    fi
    set +e
    "$bin" "${budget[@]}" -max_len=$max_len -timeout=30 -rss_limit_mb=4096 \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" "$seeds/$t" > $build/$t.log 2>&1
    rc=$?
    set -e
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' $build/$t.log | grep -o '[0-9]*$' || echo 0)
    found=$(find "$crashes" -type f -newer "$started" | wc -l)
    echo "$t: ${runs:-0} executions, $found crashes (exit $rc)"
    if [ $rc -ne 0 ] || [ "$found" -gt 0 ]; then
        failed=1
        tail -40 $build/$t.log
    fi
done
exit $failed
