#!/usr/bin/env bash
# Notes and files benchmarks: HTML to Markdown, the helper's notes listing, and photo shrinking.
#   bash bench/notes/run.sh [build folder]     (default: build)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
cd "$ROOT"
node bench/notes/markdown.mjs
if [ -x "$BUILD/app/vantle-apple" ]; then
  VANTLE_APPLE="$BUILD/app/vantle-apple" node bench/notes/helper.mjs
else
  echo "bench: build the helper first ($BUILD/app/vantle-apple)" >&2
fi
node bench/notes/shrink.mjs
