#!/usr/bin/env bash
# Builds the host of an older commit, page included, into a folder of its own beside BUILD, for the
# side-by-side bench to set beside the new one in the same run. Built once and reused from run to run
# (one folder per commit); prints the built program's path as its last line.
#
#   bash bench/host/baseline.sh BUILD [commit]      (commit: 13895cf unless told)
#   JOBS=3 limits the compile jobs, as `make build JOBS=3` does (default: ninja's own).
#
# The commit's sources come from `git archive` of this clone; its page is built with this tree's
# node_modules when its package-lock.json is the same, else with an `npm ci` of its own. With ccache the
# two builds share the objects that did not change.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:?build folder}
COMMIT=${2:-13895cf}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BASE="$BUILD-base-$COMMIT"
PROGRAM="$BASE/build/app/vantle-desktop"
if [ -x "$PROGRAM" ] && [ -f "$BASE/built" ]; then
  echo "$PROGRAM"
  exit 0
fi
if ! git -C "$ROOT" cat-file -e "$COMMIT^{commit}" 2>/dev/null; then
  echo "baseline: commit $COMMIT is not in this clone (a shallow clone?)" >&2
  exit 1
fi
echo "baseline: building $COMMIT into $BASE (once)" >&2
rm -rf "$BASE/src"
mkdir -p "$BASE/src"
git -C "$ROOT" archive "$COMMIT" | tar -x -C "$BASE/src"
if cmp -s "$ROOT/package-lock.json" "$BASE/src/package-lock.json" && [ -d "$ROOT/node_modules" ]; then
  ln -s "$ROOT/node_modules" "$BASE/src/node_modules"
else
  (cd "$BASE/src" && npm ci --no-audit --no-fund) >&2
fi
(cd "$BASE/src" && npm run build -w ui) >&2
settings=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if command -v ccache >/dev/null 2>&1; then
  settings+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
export CCACHE_BASEDIR="$BASE/src" CCACHE_NOHASHDIR=1
cmake -S "$BASE/src" -B "$BASE/build" "${settings[@]}" >&2
cmake --build "$BASE/build" --target vantle-desktop vantle_app_resources ${JOBS:+--parallel "$JOBS"} >&2
touch "$BASE/built"
echo "$PROGRAM"
