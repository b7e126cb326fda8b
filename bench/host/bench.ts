// Host benchmarks on the built program under a virtual display. Prints figures; asserts nothing.
//
//   bash bench/host/run.sh [build folder]
//
// 1. cold start: from exec to the main page's load event (fresh home folder each run);
// 2. the round trip of sync commands from the page (2,000 calls each; see the note on the clock below);
//    set_tray_state among them, as the timer sync sends it each second;
//    and the timer sync's tick for a 300-event run, timed in this process;
// 3. resident memory of the host and its web processes with the three windows loaded. The RSS sum
//    counts the pages the processes share (WebKit's, JavaScriptCore's and Mesa's libraries, mapped by
//    all three) once per process; the PSS sum splits each shared page among the processes mapping it,
//    so it is the figure to compare against a memory budget.

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { VantleApp, appEnv, appPath, endTagged, homeTag } from "../../tests/e2e/harness";
import type { Session } from "../../ui/core/hub/records.ts";
import type { Rhythm, SessionEvent } from "../../ui/core/hub/sessionTypes.ts";
import { freshMemory, syncTick, type SyncOutlets } from "../../ui/sessions/sync/sync.ts";
import { verdict } from "../aims.mjs";
import { treeOf } from "./clock.mts";

const work = process.env.VANTLE_E2E_WORK ?? "/tmp";

function quantile(sorted: number[], q: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function memoryKb(pid: number): { rss: number; pss: number; name: string } {
  const status = readFileSync(`/proc/${pid}/status`, "latin1");
  const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
  const name = /Name:\s+(\S+)/.exec(status)?.[1] ?? "?";
  let pss = 0;
  try {
    pss = Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "latin1"))?.[1] ?? 0);
  } catch {
    /* no smaps_rollup (ended, or an older kernel): no PSS */
  }
  return { rss, pss, name };
}

interface Launch {
  startMs: number;
  loaded: Map<string, number>;
  pid: number;
  stop: () => Promise<void>;
  whenLoaded: (labels: string[]) => Promise<void>;
}

function launch(): Launch {
  const home = mkdtempSync(join(work, "bench-"));
  const t0 = performance.now();
  const child = spawn(appPath(), ["--report-load"], {
    env: appEnv(home),
    stdio: ["ignore", "ignore", "pipe"],
  });
  const loaded = new Map<string, number>();
  const waiters: (() => void)[] = [];
  let buffer = "";
  child.stderr!.on("data", (b: Buffer) => {
    buffer += b.toString();
    for (;;) {
      const nl = buffer.indexOf("\n");
      if (nl < 0) break;
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      const m = /^vantle: page loaded (\S+)/.exec(line);
      if (m && !loaded.has(m[1])) loaded.set(m[1], performance.now() - t0);
      waiters.forEach((w) => w());
    }
  });
  const exited = new Promise<void>((r) => child.once("exit", () => r()));
  return {
    startMs: t0,
    loaded,
    pid: child.pid!,
    whenLoaded: (labels) =>
      new Promise<void>((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`pages not loaded: ${labels}`)), 30_000);
        const check = () => {
          if (labels.every((l) => loaded.has(l))) {
            clearTimeout(timer);
            resolve();
          }
        };
        waiters.push(check);
        check();
      }),
    stop: async () => {
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(killer);
      // WebKit's processes end after the app's and may still be writing into its home folder.
      await endTagged(homeTag(home));
      rmSync(home, { recursive: true, force: true });
    },
  };
}

async function coldStart(runs: number): Promise<void> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const app = launch();
    await app.whenLoaded(["main"]);
    times.push(app.loaded.get("main")!);
    await app.stop();
  }
  times.sort((a, b) => a - b);
  console.log(
    `cold start, exec to main page loaded (${runs} runs): median ${quantile(times, 0.5).toFixed(0)} ms, ` +
      `min ${times[0].toFixed(0)} ms, max ${times[times.length - 1].toFixed(0)} ms`,
  );
}

async function memory(): Promise<void> {
  const app = launch();
  await app.whenLoaded(["main", "quick", "mini"]);
  await new Promise((r) => setTimeout(r, 2_000));
  let rss = 0;
  let pss = 0;
  const parts: string[] = [];
  for (const pid of treeOf(app.pid)) {
    try {
      const m = memoryKb(pid);
      rss += m.rss;
      pss += m.pss;
      parts.push(`${m.name} ${(m.rss / 1024).toFixed(0)}/${(m.pss / 1024).toFixed(0)}`);
    } catch {
      /* the process ended while it was read */
    }
  }
  console.log(
    `memory, host and web processes with three windows loaded: RSS ${(rss / 1024).toFixed(0)} MB, ` +
      `PSS ${(pss / 1024).toFixed(0)} MB (RSS/PSS MB by process: ${parts.join(", ")})`,
  );
  await app.stop();
}

// The round trip of a sync command from the page, for a plug-in command and one of the app's own
// commands with a body that does real work (the idle reading asks the X server each time). Each
// call is timed on its own (2,000 calls after 200 of warm-up) when the page's clock is fine enough
// for one call: its resolution is measured first and printed. When it is not, the median and p99
// are taken over 10-call batches (a tenth of each batch per call), which hides the tail, and the
// output says so; the longest single-call reading and the count of slow ones still bound the tail. A command whose first answer is a failure is reported as such and not timed.
interface RoundTrip {
  first: { ok: boolean; value: unknown };
  resolution: number;
  perCall: number[];
  perBatch: number[];
  mean: number;
}

async function roundTrip(): Promise<void> {
  const app = await VantleApp.start();
  try {
    for (const [command, args] of [
      ["plugin:app|version", {}],
      ["system_idle_seconds", {}],
      // What the timer sync sends each second while a timer runs: the title and the menu's entries.
      ["set_tray_state", { title: "● 24:59", toggleLabel: "Pause (interruption)", toggleEnabled: true, stopEnabled: true }],
    ] as const) {
      const out = await app.runAsync<RoundTrip>(
        `const invoke = () => window.__VANTLE__.invoke(args[0], args[1]);
         let first;
         try { first = { ok: true, value: await invoke() }; } catch (e) { first = { ok: false, value: String(e && e.message || e) }; }
         // The clock's resolution: the smallest step between successive readings over 50 ms.
         let resolution = Infinity;
         let last = performance.now();
         const until = last + 50;
         while (last < until) {
           const t = performance.now();
           if (t > last) { resolution = Math.min(resolution, t - last); last = t; }
         }
         if (!first.ok) return { first, resolution, perCall: [], perBatch: [], mean: NaN };
         const call = () => invoke().catch(() => null);
         for (let i = 0; i < 200; i++) await call();
         const stamps = new Array(2001);
         stamps[0] = performance.now();
         for (let i = 0; i < 2000; i++) {
           await call();
           stamps[i + 1] = performance.now();
         }
         const perCall = [];
         for (let i = 0; i < 2000; i++) perCall.push(stamps[i + 1] - stamps[i]);
         const perBatch = [];
         for (let i = 0; i < 2000; i += 10) perBatch.push((stamps[i + 10] - stamps[i]) / 10);
         perCall.sort((x, y) => x - y);
         perBatch.sort((x, y) => x - y);
         return { first, resolution, perCall, perBatch, mean: (stamps[2000] - stamps[0]) / 2000 };`,
        command,
        args,
      );
      const res = Number.isFinite(out.resolution) ? `${out.resolution.toFixed(4)} ms` : "none seen";
      if (!out.first.ok) {
        console.log(`sync round trip ${command}: not timed, it answers a failure: ${JSON.stringify(out.first.value)}`);
        continue;
      }
      // One call is timed on its own when the clock steps at most a tenth of a mean call.
      const fine = out.resolution <= out.mean / 10;
      // The page waits on a sync command's answer as it draws: within one 16 ms frame.
      const p99 = quantile(fine ? out.perCall : out.perBatch, 0.99);
      const aim = `aim: p99 within one 16 ms frame: ${verdict(p99 < 16)}`;
      const figures = (xs: number[]) =>
        `median ${quantile(xs, 0.5).toFixed(3)} ms, p99 ${quantile(xs, 0.99).toFixed(3)} ms, ` +
        `max ${xs[xs.length - 1].toFixed(3)} ms, mean ${out.mean.toFixed(3)} ms`;
      console.log(
        fine
          ? `sync round trip ${command} (2,000 calls, each timed on its own; page clock resolution ${res}): ` + figures(out.perCall) + `; ${aim}`
          : `sync round trip ${command} (2,000 calls): page clock resolution ${res}, too coarse for one call of ` +
              `${out.mean.toFixed(3)} ms on average, so these are over 10-call batches and hide the tail: ` +
              figures(out.perBatch) +
              `; single calls read on that clock (each reading within one step): longest ` +
              `${out.perCall[out.perCall.length - 1].toFixed(3)} ms, ` +
              `${out.perCall.filter((t) => t >= 3 * out.resolution).length} of 2,000 read three steps or more; ${aim}`,
      );
    }
  } finally {
    await app.stop();
  }
}

// The timer sync's tick (fold, bells, menu-bar payload) for a 300-event run, in this process: the
// page's own code over a stand-in storage and outlets that drop what they are given.
function syncTickCost(): void {
  const M = 60_000;
  const t0 = Date.UTC(2026, 0, 5, 8, 0, 0);
  const rhythm: Rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "tap" };
  const events: SessionEvent[] = [{ type: "start", at: t0 }];
  for (let s = t0; events.length < 300; s += 33 * M) {
    events.push(
      { type: "pause", at: s + 5 * M, reason: "Call" },
      { type: "resume", at: s + 7 * M },
      { type: "idle", at: s + 10 * M, seconds: 60 },
      { type: "focus", at: s + 33 * M },
    );
  }
  events.length = 300;
  const session = { id: 1, events, mode: "pomodoro", work_minutes: 25, rhythm, task_title: "Write the report", status: "running" } as unknown as Session;
  const store = new Map<string, string>();
  const out: SyncOutlets = {
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
    chime: () => {},
    notify: () => {},
    setTiming: () => {},
    setTrayState: () => {},
  };
  const memory = freshMemory();
  let now = events[events.length - 1].at + 60_000;
  for (let i = 0; i < 200; i++) syncTick(session, null, (now += 1000), memory, out);
  const times: number[] = [];
  for (let i = 0; i < 2000; i++) {
    const began = performance.now();
    syncTick(session, null, (now += 1000), memory, out);
    times.push(performance.now() - began);
  }
  times.sort((a, b) => a - b);
  // As a timer face's work in one frame (bench/ring/run.ts): under 2 ms.
  console.log(
    `sync tick, 300-event run (2,000 ticks a second apart): median ${quantile(times, 0.5).toFixed(4)} ms, ` +
      `p99 ${quantile(times, 0.99).toFixed(4)} ms, max ${times[times.length - 1].toFixed(4)} ms (aim: p99 under 2 ms: ${verdict(quantile(times, 0.99) < 2)})`,
  );
}

async function main(): Promise<void> {
  syncTickCost();
  await coldStart(5);
  await roundTrip();
  await memory();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
