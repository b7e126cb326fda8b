#!/usr/bin/env bash
# The project's rule for debug sections (cmake/DebugSections.cmake) on a small program:
#   1. a plain build packs them (the linker here can);
#   2. a sanitizer build (-fsanitize= in the flags) leaves them unpacked, and its report of a write
#      past a heap block names the file and line of the write, read by llvm-symbolizer;
#   3. a fuzz build (VANTLE_FUZZ on) leaves them unpacked too.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fails=$((fails + 1)); fi; }

symbolizer=$(command -v llvm-symbolizer || ls /usr/bin/llvm-symbolizer-* 2>/dev/null | sort -V | tail -n1)
if [ -z "$symbolizer" ]; then
  echo "FAILED: no llvm-symbolizer (it comes with clang's llvm package)"
  exit 1
fi
line=$(grep -n 'the write past the block' "$here/overflow.cpp" | cut -d: -f1)

build() {  # NAME CMAKE_ARGUMENT...
  local name=$1
  shift
  if ! { cmake -S "$here" -B "$work/$name" -DVANTLE_ROOT="$root" -DCMAKE_BUILD_TYPE=Debug "$@" &&
    cmake --build "$work/$name"; } >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    return 1
  fi
}
# Whether the program's .debug_info is compressed (readelf's flag C).
packed() {
  readelf -SW "$1" | awk '{ for (i = 1; i <= NF; i++) if ($i == ".debug_info" && NF - i == 9 && $(i + 6) ~ /C/) found = 1 }
    END { exit found ? 0 : 1 }'
}

check "the plain build builds" 'build plain'
check "the plain build packs its debug sections" 'packed "$work/plain/overflow"'

check "the sanitizer build builds" 'build sanitizer -DCMAKE_CXX_FLAGS=-fsanitize=address -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address'
check "the sanitizer build leaves its debug sections unpacked" '! packed "$work/sanitizer/overflow"'
ASAN_SYMBOLIZER_PATH=$symbolizer ASAN_OPTIONS=symbolize=1 "$work/sanitizer/overflow" write 2>"$work/report" >/dev/null
check "the sanitizer reports the overflow" 'grep -q "heap-buffer-overflow" "$work/report"'
check "the report names the line of the write (overflow.cpp:$line)" 'grep -q "overflow.cpp:$line" "$work/report"'
grep -q "overflow.cpp:$line" "$work/report" || cat "$work/report"

check "the fuzz build builds" 'build fuzz -DVANTLE_FUZZ=ON'
check "the fuzz build leaves its debug sections unpacked" '! packed "$work/fuzz/overflow"'

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
