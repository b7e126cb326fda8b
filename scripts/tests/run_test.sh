#!/usr/bin/env bash
# `make run` (scripts/run.sh) with a stand-in program in place of the app, which records what it was
# started with and whether the hub answered it:
#   1. the app gets this run's hub as VANTLE_HUB_URL on the chosen DEVHUB_PORT, and the hub answers;
#   2. once the app ends, nothing the run started is left (no hub, no tsx, the port free again);
#   3. with the port held by a stranger the app never starts and one line names the port and DEVHUB_PORT;
#   4. Ctrl-C in the terminal of `make run` ends the app, the hub and make itself quietly, with status 0.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
stranger=""
trap '[ -n "$stranger" ] && kill "$stranger" 2>/dev/null; rm -rf "$work"' EXIT
fails=0
checks=0
check() { checks=$((checks + 1)); if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fails=$((fails + 1)); fi; }

free_port() { node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'; }

mkdir -p "$work/build/app"
cat >"$work/build/app/vantle-desktop" <<'APP'
#!/usr/bin/env bash
echo "$VANTLE_HUB_URL" >"$RUN_TEST_OUT/hub-url"
# This run's hub only: other hubs of the same checkout (a bench, another test) may be running meanwhile.
for p in $(pgrep -f devhub/src/main.ts); do
  [ "$(readlink "/proc/$p/cwd")" = "$RUN_TEST_ROOT" ] &&
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DEVHUB_PORT=${VANTLE_HUB_URL##*:}" && echo "$p"
done >"$RUN_TEST_OUT/hub-pids"
node -e 'fetch(process.argv[1] + "/api/update").then((r) => console.log(r.status)).catch(() => console.log("unreachable"))' "$VANTLE_HUB_URL" >"$RUN_TEST_OUT/answer"
[ -n "${RUN_TEST_LINGER:-}" ] && exec sleep 60
exit 0
APP
chmod +x "$work/build/app/vantle-desktop"
export RUN_TEST_OUT=$work RUN_TEST_ROOT=$root DEVHUB_DB=:memory: DEVHUB_QUIET=1
# Each run starts a hub (tsx compiling the hub on a cold cache): a loaded machine with two cores can
# take many seconds for one. The run gives its hub this long, and each wait below follows from it;
# the test's time limit (CMakeLists.txt) covers four such starts.
export VANTLE_HUB_START_MS=${VANTLE_HUB_START_MS:-45000}
start_s=$((VANTLE_HUB_START_MS / 1000))

port=$(free_port)
DEVHUB_PORT=$port bash "$root/scripts/run.sh" "$work/build" >"$work/out1" 2>&1
status=$?
check "the run ends with the app's exit code" '[ "$status" = 0 ]'
check "the app was offered this run's hub" '[ "$(cat "$work/hub-url" 2>/dev/null)" = "http://127.0.0.1:$port" ]'
check "the hub answered the app" 'grep -qE "^[0-9]{3}$" "$work/answer" 2>/dev/null'
check "the hub's readiness line was shown" 'grep -q "devhub listening on http://127.0.0.1:$port" "$work/out1"'
sleep 0.5
check "the hub's processes were seen while the app ran" '[ -s "$work/hub-pids" ]'
check "none of the hub's processes is left" '! kill -0 $(cat "$work/hub-pids") 2>/dev/null'
check "the port is free again" 'node -e "require(\"net\").createServer().on(\"error\",()=>process.exit(1)).listen($port,\"127.0.0.1\",function(){this.close()})"'

rm -f "$work/hub-url"
port=$(free_port)
node -e 'require("net").createServer((c) => c.end()).listen(Number(process.argv[1]), "127.0.0.1")' "$port" &
stranger=$!
sleep 0.5
DEVHUB_PORT=$port bash "$root/scripts/run.sh" "$work/build" >"$work/out2" 2>&1
status=$?
check "a taken port stops the run" '[ "$status" != 0 ]'
check "the app never started against the stranger" '[ ! -e "$work/hub-url" ]'
check "one line names the port and DEVHUB_PORT" '[ "$(grep -c "port $port.*DEVHUB_PORT" "$work/out2")" = 1 ]'

# Ctrl-C while the app runs: the terminal interrupts the run's whole foreground group.
rm -f "$work/hub-pids"
port=$(free_port)
DEVHUB_PORT=$port RUN_TEST_LINGER=1 python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setpgid(0, 0)
os.execvp("bash", ["bash"] + sys.argv[1:])' "$root/scripts/run.sh" "$work/build" >"$work/out3" 2>&1 &
run=$!
# The hub's start, then the app's (10 s).
for _ in $(seq 1 $(((start_s + 10) * 10))); do [ -s "$work/hub-pids" ] && break; sleep 0.1; done
check "the app started before the interrupt" '[ -s "$work/hub-pids" ]'
kill -INT -- "-$run" 2>/dev/null
wait "$run"
sleep 0.5
check "after Ctrl-C none of the hub's processes is left" '! kill -0 $(cat "$work/hub-pids") 2>/dev/null'

# The same from a terminal, as a person runs it: make in a pseudo-terminal, Ctrl-C typed into it once
# the app runs. The terminal interrupts its foreground group, so this is what decides whether make
# itself sees the interrupt ("make: *** ... Error 130", status 130) or only the run does.
rm -f "$work/hub-pids"
port=$(free_port)
printf 'run:\n\tbash %s %s\n' "$root/scripts/run.sh" "$work/build" >"$work/Makefile"
DEVHUB_PORT=$port RUN_TEST_LINGER=1 python3 - "$work" "$start_s" >"$work/out4" 2>&1 <<'TERMINAL'
import os, pty, select, sys, time
work, start_s = sys.argv[1], int(sys.argv[2])
pid, fd = pty.fork()
if pid == 0:
    os.execvp("make", ["make", "--no-print-directory", "-C", work, "run"])
# The hub's start, the app's, and the run's end after Ctrl-C.
seen, deadline, typed = b"", time.time() + start_s + 30, False
while time.time() < deadline:
    if not typed and os.path.exists(os.path.join(work, "hub-pids")) and os.path.getsize(os.path.join(work, "hub-pids")) > 0:
        os.write(fd, b"\x03")
        typed = True
    ready, _, _ = select.select([fd], [], [], 0.1)
    if ready:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
_, status = os.waitpid(pid, 0)
sys.stdout.write(seen.decode(errors="replace"))
print("\nmake status:", os.waitstatus_to_exitcode(status) if typed else "never interrupted")
TERMINAL
sleep 0.5
check "make run in a terminal ends with status 0 on Ctrl-C" 'grep -q "^make status: 0\s*$" "$work/out4"'
check "make reports no error" '! grep -q "make: \*\*\*" "$work/out4"'
check "after Ctrl-C in the terminal none of the hub's processes is left" '[ -s "$work/hub-pids" ] && ! kill -0 $(cat "$work/hub-pids") 2>/dev/null'

if [ "$fails" -gt 0 ]; then cat "$work/out1" "$work/out2" "$work/out3" "$work/out4"; fi
echo "$((checks - fails)) passed, $fails failed"
[ "$fails" = 0 ]
