#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Any failure or sanitizer report fails.
#
# The cases that run on both engines run on PostgreSQL too: on the server the environment
# names (VELMORA_PG_*, see scripts/pg.sh), else on a throwaway server this script starts with
# scripts/pg.sh and stops at the end. VELMORA_PG=off runs the SQLite cases only (the
# PostgreSQL rows then skip).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
cmake --build build-test

if [ "${VELMORA_PG:-}" != "off" ] && [ -z "${VELMORA_PG_HOST:-}" ]; then
    # A server this script did not start (one already running for this user) is left running.
    if ! bash scripts/pg.sh env >/dev/null 2>&1; then
        trap 'bash "$root/scripts/pg.sh" stop || true' EXIT
    fi
    pg_env=$(bash scripts/pg.sh start)
    eval "$pg_env"
    echo "PostgreSQL for the two-engine cases on 127.0.0.1:$VELMORA_PG_PORT"
fi

cd build-test
ctest --output-on-failure --timeout 900 -j2
