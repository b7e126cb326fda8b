#!/usr/bin/env bash
# Runs the end-to-end suites (tests/e2e) against the built vantle-desktop, under a virtual X display
# and a private session bus (tests/with-display.sh), WebKitWebDriver per app. Every process started
# is ended on the way out; exits non-zero when a suite fails or something needed is missing.
#
#   bash tests/run-e2e.sh [build folder]             (default: build)
#   bash tests/run-e2e.sh build e2e/host.test.ts     (one file; further arguments go to vitest)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)

BUILD=${1:-build}
shift || true
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
APP="$BUILD/app/vantle-desktop"

missing=()
[ -x "$APP" ] || missing+=("$APP (build the host first)")
command -v WebKitWebDriver >/dev/null 2>&1 || missing+=("WebKitWebDriver (package webkit2gtk-driver)")
[ -x "$ROOT/node_modules/.bin/vitest" ] || missing+=("node_modules/.bin/vitest (run npm ci)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'run-e2e: missing %s\n' "${missing[@]}" >&2
  exit 1
fi

# The update suite's two builds are made first, outside the display's time limit.
if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -q update; then
  UPDATE_WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantle-update-e2e.XXXXXX")
  trap 'rm -rf "$UPDATE_WORK"' EXIT
  if bash "$HERE/e2e/update-builds.sh" "$BUILD" "$UPDATE_WORK"; then
    export VANTLE_UPDATE_E2E="$UPDATE_WORK/update.json"
  else
    echo "run-e2e: the update suite's builds failed" >&2
  fi
fi

cd "$HERE"
# The display's time limit is there for hangs: the suites together take minutes on a machine with two
# cores, more when it is busy.
export VANTLE_TIME_LIMIT="${VANTLE_TIME_LIMIT:-1800}"
VANTLE_APP="$APP" bash "$HERE/with-display.sh" "$ROOT/node_modules/.bin/vitest" run --config "$HERE/vitest.config.ts" "$@"
rc=$?
[ $rc -eq 0 ] || echo "run-e2e: FAILED (exit code $rc)" >&2
exit $rc
