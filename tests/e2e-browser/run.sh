#!/usr/bin/env bash
# The page in a real browser: builds the page when it is missing, then runs the Playwright suites
# against it and the stand-in hub (both on 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f ui/dist/index.html ]; then npm run build -w ui --silent; fi
mkdir -p tests/e2e-browser/out
exec node --test --test-concurrency=1 tests/e2e-browser/*.test.mjs
