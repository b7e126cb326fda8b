#!/bin/sh
# Runs a command against a private Secret Service: run it inside `dbus-run-session`. Starts a fresh
# gnome-keyring in this session bus with its login keyring created and unlocked under a throwaway
# password, in a temporary home, so tests never touch the user's own keyring.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'vantle-test-keyring' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
# The daemon claims its bus name a moment after it answers; a call before that would have the bus start
# a second keyring of its own, outside this home and locked.
i=0
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; do
  i=$((i + 1))
  if [ "$i" -ge 200 ]; then
    echo "with_keyring.sh: the keyring never took its name on the session bus" >&2
    exit 1
  fi
  sleep 0.05
done
"$@"
