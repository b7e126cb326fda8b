#!/usr/bin/env bash
# Starts the stand-in hub and opens the app against it; stops the hub when the app ends.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
export DEVHUB_PORT=${DEVHUB_PORT:-8000}
npm run start -w devhub &
hub=$!
trap 'kill $hub 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  (exec 3<>/dev/tcp/127.0.0.1/$DEVHUB_PORT) 2>/dev/null && break
  sleep 0.1
done
"$BUILD/app/vantle-desktop"
