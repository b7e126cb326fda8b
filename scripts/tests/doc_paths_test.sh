#!/usr/bin/env bash
# scripts/check-doc-paths.mjs on a small tree of its own:
#   1. every kind of named path that exists passes (from the root, from the doc's folder, a `*`, a
#      source file's name alone, a link, a plain word beginning with a top-level folder), and what is no path of the tree is left alone; a README's
#      file name alone is one under its own folder (or at the root);
#   2. a file that moved fails the check, naming the doc, the line and the path, for each kind;
#   3. with no doc named, every tracked Markdown file is read.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fails=$((fails + 1)); fi; }
checker() { node "$root/scripts/check-doc-paths.mjs" --root "$work" "$@"; }

mkdir -p "$work/src/busy/tests" "$work/src/diag/tests" "$work/devhub/src/core" "$work/docs"
touch "$work/src/busy/keeper.cpp" "$work/devhub/src/core/db.ts" "$work/Makefile" "$work/setup.sh"
cat >"$work/docs/MAP.md" <<'DOC'
# Map
The keeper is `src/busy/keeper.cpp`, tests in `src/*/tests` (also `keeper.cpp`); see [the hub](../devhub/README.md).
Plain words name paths too: src/busy/keeper.cpp.
Not paths: `/api/me`, `ui/<area>/README.md`, `a b/c`, `https://example.com/x`, `ui/dist/index.html`, `vantle.log`, https://example.com/src/x, user@src/x.
```
`src/gone/fenced.cpp` inside a fence is an example
```
DOC
cat >"$work/devhub/README.md" <<'DOC'
The floor is `src/core/db.ts` (from this folder), its file `db.ts`, and the root's `setup.sh`.
DOC
git -C "$work" init -q && git -C "$work" add -A

checker docs/MAP.md devhub/README.md >"$work/out1" 2>&1
check "paths that exist pass" '[ $? -eq 0 ] || { cat "$work/out1"; false; }'
checker >"$work/out2" 2>&1
check "with no doc named, both tracked docs are read and pass" '[ $? -eq 0 ] && grep -q "2 doc" "$work/out2"'
echo 'The keeper, `keeper.cpp`, is no file of the hub.' >"$work/devhub/KEEPER.md"
checker devhub/KEEPER.md >"$work/out5" 2>&1
check "a README names only files under its own folder or at the root" 'grep -q "devhub/KEEPER.md:1: \`keeper.cpp\`: no tracked file under devhub/" "$work/out5"'
rm "$work/devhub/KEEPER.md"

git -C "$work" mv src/busy/keeper.cpp src/busy/holder.cpp
git -C "$work" mv devhub/src/core devhub/src/base
rm -rf "$work/src/diag/tests" "$work/src/busy/tests"
checker >"$work/out3" 2>&1
status=$?
check "moved files fail the check" '[ $status -eq 1 ]'
check "names the doc, line and path from the root" 'grep -q "docs/MAP.md:2: \`src/busy/keeper.cpp\`" "$work/out3"'
check "names a plain path that moved" 'grep -q "docs/MAP.md:3: \`src/busy/keeper.cpp\`" "$work/out3"'
check "names a pattern that matches nothing" 'grep -q "docs/MAP.md:2: \`src/\*/tests\`" "$work/out3"'
check "names a file name no tracked file has" 'grep -q "docs/MAP.md:2: \`keeper.cpp\`: no tracked file" "$work/out3"'
check "names a path from the doc's own folder" 'grep -q "devhub/README.md:1: \`src/core/db.ts\`" "$work/out3"'
check "leaves fences, URLs, placeholders and made paths alone" '! grep -q "gone\|/api/me\|<area>\|example\|ui/dist\|vantle.log\|src/x" "$work/out3"'
git -C "$work" mv devhub/README.md devhub/HUB.md
checker docs/MAP.md >"$work/out4" 2>&1
check "names a link whose target moved" 'grep -q "docs/MAP.md:2: link to ../devhub/README.md" "$work/out4"'

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "doc path checks passed"
