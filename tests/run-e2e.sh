#!/usr/bin/env bash
# Runs the end-to-end suites (tests/e2e) against the built vantle-desktop: a virtual X display of its
# own, a private session bus, WebKitWebDriver per app. Every process it starts runs in one process
# group, which is ended on the way out, pass or fail.
#
#   bash tests/run-e2e.sh [build folder]        (default: build)
#   bash tests/run-e2e.sh build e2e/host.test.ts   (one file; further arguments go to vitest)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)

if [ "${1:-}" = "--inner" ]; then
  # Inside the process group: the display, then the bus and the suites.
  shift
  displayfile="$VANTLE_E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$displayfile" >"$VANTLE_E2E_WORK/xvfb.log" 2>&1 &
  for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$displayfile" ]; then
    echo "run-e2e: Xvfb did not start:" >&2
    cat "$VANTLE_E2E_WORK/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$displayfile")"
  cd "$HERE"
  exec timeout --kill-after=10 600 dbus-run-session -- \
    "$ROOT/node_modules/.bin/vitest" run --config "$HERE/vitest.config.ts" "$@"
fi

BUILD=${1:-build}
shift || true
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
APP="$BUILD/app/vantle-desktop"

missing=()
[ -x "$APP" ] || missing+=("$APP (build the host first)")
for tool in Xvfb dbus-run-session WebKitWebDriver setsid timeout; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ -x "$ROOT/node_modules/.bin/vitest" ] || missing+=("node_modules/.bin/vitest (run npm ci)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'run-e2e: missing %s\n' "${missing[@]}" >&2
  exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantle-e2e.XXXXXX")
LEADER=""
cleanup() {
  if [ -n "$LEADER" ]; then
    kill -TERM -- "-$LEADER" 2>/dev/null
    for _ in $(seq 1 20); do
      kill -0 -- "-$LEADER" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$LEADER" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export VANTLE_APP="$APP" VANTLE_E2E_WORK="$WORK"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" NO_AT_BRIDGE=1 GTK_A11Y=none
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

setsid bash "$0" --inner "$@" &
LEADER=$!
wait "$LEADER"
rc=$?
if [ $rc -ne 0 ]; then
  echo "run-e2e: FAILED (exit code $rc)" >&2
fi
exit $rc
