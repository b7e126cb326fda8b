#!/usr/bin/env bash
# The page in a real browser: builds the page when it is missing, then runs the Playwright suites
# against it and the stand-in hub (both on 127.0.0.1). Every process the suites start is ended on the
# way out, pass, fail or interrupt.
#
#   bash tests/e2e-browser/run.sh                                   (every suite)
#   bash tests/e2e-browser/run.sh tests/e2e-browser/board.test.mjs  (some)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f ui/dist/index.html ]; then npm run build -w ui --silent; fi
mkdir -p tests/e2e-browser/out

# The suites run as a process group of their own, ended with the run whatever way it ends, so a hub,
# server or browser a suite left behind never outlives it.
RUN=""
stop() {
  [ -n "$RUN" ] || return 0
  kill -TERM -- "-$RUN" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 -- "-$RUN" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$RUN" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

if [ $# -eq 0 ]; then set -- tests/e2e-browser/*.test.mjs; fi
setsid node --test --test-concurrency=1 "$@" &
RUN=$!
wait "$RUN"
