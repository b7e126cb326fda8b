#!/usr/bin/env bash
# Update benchmarks: the signature check of a 200 MB update beside a turning main loop.
#   bash bench/update/run.sh [build folder]     (default: build)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
[ -x "$BUILD/app/bench_update_verify" ] || { echo "bench: build the host first ($BUILD/app/bench_update_verify)" >&2; exit 1; }
"$BUILD/app/bench_update_verify"
