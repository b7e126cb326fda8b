#!/usr/bin/env bash
# Apple helper benchmarks: apple_status round trips from the page, and a 20 MB answer read whole.
#   bash bench/apple/run.sh [build folder]     (default: build)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
[ -x "$BUILD/app/vantle-desktop" ] || { echo "bench: build the host first ($BUILD/app/vantle-desktop)" >&2; exit 1; }
cd "$ROOT"
"$BUILD/app/bench_apple_read"
VANTLE_APP="$BUILD/app/vantle-desktop" bash "$ROOT/tests/with-display.sh" "$ROOT/node_modules/.bin/tsx" "$ROOT/bench/apple/status.mts"
