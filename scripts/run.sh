#!/usr/bin/env bash
# Starts the stand-in hub, waits for this run's own hub to say it listens, and opens the app against
# it. When the app ends (or on Ctrl-C) the hub and everything it started are stopped.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."

# Ctrl-C in a terminal interrupts every process of the terminal's foreground group: under `make run`
# that is make itself too, which then reports "Error 130" and ends as interrupted whatever this script
# does. So at a terminal the run goes on as a job of its own (job control gives it the terminal), and
# Ctrl-C reaches only the run: the app quits as it does from its menu, the hub is stopped, and the
# run ends quietly with status 0 (as make does after it).
if [ -z "${VANTLE_RUN_JOB:-}" ] && [ -t 0 ] && [ -t 2 ]; then
  set -m
  status=0
  VANTLE_RUN_JOB=1 bash "$0" "$@" || status=$?
  exit "$status"
fi
export DEVHUB_PORT=${DEVHUB_PORT:-8000}
# The page offers this hub at sign-in (an account that signed in before keeps its own hub).
export VANTLE_HUB_URL="http://127.0.0.1:$DEVHUB_PORT"

hub=""
forward=""
stop() {
  trap - EXIT INT TERM
  # The hub runs in a process group of its own: end the whole group, then the output forwarder.
  if [ -n "$hub" ]; then
    kill -TERM -- "-$hub" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 -- "-$hub" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$hub" 2>/dev/null || true
  fi
  [ -n "$forward" ] && kill "$forward" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop EXIT
# Ctrl-C is how a run is ended where no menu-bar item shows "Quit Vantle": an ordinary end.
trap 'stop; exit 0' INT
trap 'stop; exit 143' TERM

# The hub's output comes through a pipe, so its own readiness line (not any listener on the port)
# decides when the app starts; the pipe's name is gone once both ends are open.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/vantle-run.XXXXXX")
mkfifo -m 600 "$fifo"
setsid node_modules/.bin/tsx devhub/src/main.ts >"$fifo" 2>&1 </dev/null &
hub=$!
exec 3<"$fifo"
rm -f "$fifo"

# How long the hub may take to say it listens: 30 s, or VANTLE_HUB_START_MS (a loaded machine).
start_s=$(( (${VANTLE_HUB_START_MS:-30000} + 999) / 1000 ))
ready=""
failure=""
while IFS= read -r -t "$start_s" line <&3; do
  case $line in
    "devhub listening on "*) echo "$line"; ready=1; break ;;
    *EADDRINUSE*) failure="the port is taken" ;;
    *) ;;
  esac
done
if [ -z "$ready" ]; then
  echo "make run: the stand-in hub could not start on port $DEVHUB_PORT${failure:+ ($failure)}; set DEVHUB_PORT to another port, e.g. DEVHUB_PORT=8055 make run" >&2
  exit 1
fi
# The rest of the hub's output (the demo account, mailed codes) goes on to the terminal.
cat <&3 &
forward=$!
exec 3<&-

"$BUILD/app/vantle-desktop"
