#!/usr/bin/env bash
# Runs every test suite: native (ctest), the import floors (`npm run layout`), the paths the docs name
# (scripts/check-doc-paths.mjs), the linter and the formatter (`npm run lint`, `npm run format:check`),
# the web UI's, the stand-in hub's and the benches' units, then the end-to-end suites under a virtual
# X display and a private session bus.
# Exits non-zero when any failed.
set -uo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
failed=()
total=0

# Each suite's line says how long it took, so a slow machine shows where its time goes.
run() {
  local name=$1; shift
  total=$((total + 1))
  echo "=== $name"
  local began=$SECONDS
  if "$@"; then echo "=== $name: ok ($((SECONDS - began)) s)"; else echo "=== $name: FAILED ($((SECONDS - began)) s)"; failed+=("$name"); fi
}

# The suites run one after another, so each may use every core: Vitest alone would leave one free.
cores=$(nproc)
run "native" ctest --test-dir "$BUILD" --output-on-failure -j "$cores" --timeout 300
run "layout" npm run layout --silent
run "doc paths" node scripts/check-doc-paths.mjs
run "lint" npm run lint --silent
run "format" npm run format:check --silent
run "ui types" npm run typecheck -w ui --silent
run "ui" env VANTLE_BUILD="$(realpath "$BUILD")" npm test -w ui --silent -- --maxWorkers="$cores"
run "devhub types" npm run typecheck -w devhub --silent
run "devhub" npm test -w devhub --silent -- --maxWorkers="$cores"
run "bench units" node --test bench/
run "browser" env VANTLE_BUILD="$(realpath "$BUILD")" bash tests/e2e-browser/run.sh
if [ -x tests/run-e2e.sh ]; then
  run "e2e" bash tests/run-e2e.sh "$BUILD"
fi

echo "suites: $((total - ${#failed[@]})) passed, ${#failed[@]} failed, in $((SECONDS / 60)) min $((SECONDS % 60)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
