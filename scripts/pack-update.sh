#!/usr/bin/env bash
# Packs an app folder (vantle-desktop, vantle-apple and their resources side by side, as
# `cmake --install` leaves PREFIX/lib/vantle) into an update archive and signs it with minisign.
#
#   bash scripts/pack-update.sh APP_FOLDER OUT.tar.gz SECRET_KEY_FILE [TRUSTED_COMMENT]
#
# Writes OUT.tar.gz (the programs at its top, no owners) and OUT.tar.gz.minisig, and prints the
# signature file as base64: the `signature` a release in the update feed carries. The secret key is
# the release manager's own (minisign -G); none is kept in this tree.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: pack-update.sh APP_FOLDER OUT.tar.gz SECRET_KEY_FILE [TRUSTED_COMMENT]" >&2
  exit 2
fi
folder=$1
out=$2
key=$3
comment=${4:-"vantle update $(basename "$out")"}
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
minisign -S -s "$key" -m "$out" -x "$out.minisig" -t "$comment" </dev/null >/dev/null
base64 -w0 "$out.minisig"
