#!/usr/bin/env bash
# Prepares the update suite (e2e/update.test.ts) before the display and its time limit start: a
# minisign key pair made for this run (and another whose signatures must be refused), a free loopback
# port for the suite's stand-in hub, and two builds of this tree that trust that key and ask that hub:
# the older installed with `cmake --install`, the newer installed beside it, packed and signed; and
# the signatures the suite must see refused: by another key, the older build signed as what it is
# (offered as the newer), the newer build signed for another version, and a signature whose trusted
# comment was edited to name the newer version.
# One build folder beside BUILD (same depth: with ccache the two share their compiled objects) is
# reused from run to run; only the generated settings source differs between the two builds.
#
#   bash tests/e2e/update-builds.sh BUILD OUT     (writes OUT/update.json for the suite)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
OUT=$2
mkdir -p "$OUT"
for tool in minisign cmake; do
  command -v "$tool" >/dev/null 2>&1 || { echo "update-builds: $tool is needed" >&2; exit 1; }
done
cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" | head -n1; }

# The builds take the key as the 152 characters of base64 of its two-line file. A key file of any other
# size is shown and made again.
for name in update other; do
  for attempt in 1 2 3; do
    minisign -G -W -f -p "$OUT/$name.pub" -s "$OUT/$name.key" >/dev/null
    size=$(base64 -w0 "$OUT/$name.pub" | wc -c)
    [ "$size" -eq 152 ] && break
    echo "update-builds: $name.pub came out as $size characters of base64, not 152 (try $attempt):" >&2
    cat -A "$OUT/$name.pub" >&2
    [ "$attempt" -lt 3 ] || exit 1
  done
done
KEY=$(base64 -w0 "$OUT/update.pub")
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
HUB="http://127.0.0.1:$PORT"

UPDATE_BUILD="$BUILD-update-e2e"
settings=(-DVANTLE_UPDATE_URL="$HUB" -DVANTLE_UPDATE_PUBLIC_KEY="$KEY"
  -DVANTLE_UI_DIST="$(cached VANTLE_UI_DIST)" -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)")
if [ ! -f "$UPDATE_BUILD/CMakeCache.txt" ]; then
  settings+=(-G "$(cached CMAKE_GENERATOR)")
  if command -v ccache >/dev/null 2>&1; then
    settings+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
fi
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
build_and_install() {  # version prefix
  cmake -S "$ROOT" -B "$UPDATE_BUILD" "${settings[@]}" -DVANTLE_VERSION="$1" >/dev/null
  cmake --build "$UPDATE_BUILD" --target vantle-desktop vantle-apple vantle_app_resources >/dev/null
  cmake --install "$UPDATE_BUILD" --prefix "$2" >/dev/null
}
build_and_install 0.18.3 "$OUT/old"
build_and_install 0.19.0 "$OUT/new"

pack() { bash "$ROOT/scripts/pack-update.sh" "$@"; }
GOOD=$(pack "$OUT/new/lib/vantle" 0.19.0 "$OUT/vantle-0.19.0.tar.gz" "$OUT/update.key")
BAD=$(pack "$OUT/new/lib/vantle" 0.19.0 "$OUT/other.tar.gz" "$OUT/other.key")
OLD_SIGNED=$(pack "$OUT/old/lib/vantle" 0.18.3 "$OUT/vantle-0.18.3.tar.gz" "$OUT/update.key")
OTHER_VERSION=$(pack "$OUT/new/lib/vantle" 0.19.1 "$OUT/vantle-0.19.1.tar.gz" "$OUT/update.key")
python3 - "$OUT/update.json" <<PY
import base64, json, sys
old_signed = "$OLD_SIGNED"
# The older build's signature with its trusted comment edited to name the newer version.
lines = base64.b64decode(old_signed).decode().split("\n")
assert lines[2].startswith("trusted comment: version:0.18.3 "), lines[2]
lines[2] = lines[2].replace("version:0.18.3", "version:0.19.0", 1)
edited = base64.b64encode("\n".join(lines).encode()).decode()
json.dump({
  "port": $PORT, "key": "$KEY", "old": "0.18.3", "new": "0.19.0",
  "oldPrefix": "$OUT/old", "newFolder": "$OUT/new/lib/vantle",
  "archive": "$OUT/vantle-0.19.0.tar.gz", "goodSignature": "$GOOD", "badSignature": "$BAD",
  "oldArchive": "$OUT/vantle-0.18.3.tar.gz", "oldSignature": old_signed, "editedSignature": edited,
  "otherVersionArchive": "$OUT/vantle-0.19.1.tar.gz", "otherVersionSignature": "$OTHER_VERSION",
}, open(sys.argv[1], "w"))
PY
