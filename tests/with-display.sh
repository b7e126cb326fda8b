#!/usr/bin/env bash
# Runs a command under a virtual X display of its own and a private session bus, in one process group
# that is ended on the way out, pass or fail. Answers the command's exit code.
#
#   bash tests/with-display.sh <command> [args...]
#
# The command sees DISPLAY, a session bus, HOME and XDG_RUNTIME_DIR in a fresh work folder
# (VANTLE_E2E_WORK), NO_AT_BRIDGE=1. Used by run-e2e.sh and bench/host.
set -uo pipefail

if [ "${1:-}" = "--keyring" ]; then
  # Inside the private bus: a Secret Service whose login keyring is created and unlocked at once,
  # so nothing asks to create one; what the daemon says goes to the work folder's log, not the terminal.
  shift
  eval "$(printf 'vantle-test-keyring' | gnome-keyring-daemon --unlock --components=secrets 2>>"$VANTLE_E2E_WORK/keyring.log")"
  export GNOME_KEYRING_CONTROL
  for _ in $(seq 1 200); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  exec "$@"
fi

if [ "${1:-}" = "--inner" ]; then
  shift
  displayfile="$VANTLE_E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$displayfile" >"$VANTLE_E2E_WORK/xvfb.log" 2>&1 &
  for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$displayfile" ]; then
    echo "with-display: Xvfb did not start:" >&2
    cat "$VANTLE_E2E_WORK/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$displayfile")"
  exec timeout --kill-after=10 "${VANTLE_TIME_LIMIT:-600}" dbus-run-session -- bash "$0" --keyring "$@"
fi

missing=()
for tool in Xvfb dbus-run-session setsid timeout gnome-keyring-daemon gdbus; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'with-display: missing %s\n' "${missing[@]}" >&2
  exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vantle-display.XXXXXX")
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

export VANTLE_E2E_WORK="$WORK"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" NO_AT_BRIDGE=1 GTK_A11Y=none
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

setsid bash "$0" --inner "$@" &
LEADER=$!
wait "$LEADER"
exit $?
