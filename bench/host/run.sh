#!/usr/bin/env bash
# Host benchmarks: cold start, sync command round trip, memory, and where the time to the main window's
# first paint goes (bench/host/timeline.mts, 5 starts). Prints figures.
#   bash bench/host/run.sh [build folder]     (default: build)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
[ -x "$BUILD/app/vantle-desktop" ] || { echo "bench: build the host first ($BUILD/app/vantle-desktop)" >&2; exit 1; }
cd "$ROOT"
VANTLE_APP="$BUILD/app/vantle-desktop" bash "$ROOT/tests/with-display.sh" "$ROOT/node_modules/.bin/tsx" "$ROOT/bench/host/bench.ts"
VANTLE_APP="$BUILD/app/vantle-desktop" bash "$ROOT/tests/with-display.sh" "$ROOT/node_modules/.bin/tsx" "$ROOT/bench/host/timeline.mts" 5
