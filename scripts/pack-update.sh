#!/usr/bin/env bash
# Packs an app folder (vantle-desktop, vantle-apple and their resources side by side, as
# `cmake --install` leaves PREFIX/lib/vantle) into an update archive and signs it with minisign.
#
#   bash scripts/pack-update.sh APP_FOLDER VERSION OUT.tar.gz SECRET_KEY_FILE
#
# Writes OUT.tar.gz (the programs at its top, no owners) and OUT.tar.gz.minisig, and prints the
# signature file as base64: the `signature` a release in the update feed carries. VERSION is the
# version of the build in APP_FOLDER; it goes into the signed trusted comment ("version:<VERSION>"),
# and the app installs the archive only from a feed entry whose `version` is exactly that. The
# secret key is the release manager's own (minisign -G); none is kept in this tree.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: pack-update.sh APP_FOLDER VERSION OUT.tar.gz SECRET_KEY_FILE" >&2
  exit 2
fi
folder=$1
version=$2
out=$3
key=$4
# MAJOR.MINOR.PATCH, with an optional pre-release after "-" and build after "+".
semver='^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?$'
if ! [[ $version =~ $semver ]]; then
  echo "pack-update: \"$version\" is not a version (MAJOR.MINOR.PATCH)" >&2
  exit 2
fi
for program in vantle-desktop vantle-apple; do
  if [ ! -f "$folder/$program" ] || [ ! -x "$folder/$program" ]; then
    echo "pack-update: $folder has no program $program" >&2
    exit 1
  fi
done
if find "$folder" ! -type f ! -type d | grep -q .; then
  echo "pack-update: $folder holds links or special files; an update may hold only files and folders" >&2
  exit 1
fi
command -v minisign >/dev/null 2>&1 || { echo "pack-update: minisign is needed (package minisign)" >&2; exit 1; }
tar --owner=0 --group=0 --numeric-owner --sort=name -czf "$out" -C "$folder" .
rm -f "$out.minisig"
comment="version:$version timestamp:$(date +%s) file:$(basename "$out")"
minisign -S -s "$key" -m "$out" -x "$out.minisig" -t "$comment" </dev/null >/dev/null
base64 -w0 "$out.minisig"
