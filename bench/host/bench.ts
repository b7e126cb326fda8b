// Host benchmarks on the built program under a virtual display. Prints figures; asserts nothing.
//
//   bash bench/host/run.sh [build folder]
//
// 1. cold start: from exec to the main page's load event (fresh home folder each run);
// 2. the round trip of a sync command from the page (2,000 calls; see the note on the clock below);
// 3. resident memory of the host and its web processes with the three windows loaded.

import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { VantleApp, appPath } from "../../tests/e2e/harness";

const work = process.env.VANTLE_E2E_WORK ?? "/tmp";

function quantile(sorted: number[], q: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function children(): Map<number, number[]> {
  const map = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const list = map.get(ppid) ?? [];
      list.push(Number(entry));
      map.set(ppid, list);
    } catch {}
  }
  return map;
}

function treeOf(pid: number): number[] {
  const kids = children();
  const out: number[] = [];
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop()!;
    out.push(p);
    stack.push(...(kids.get(p) ?? []));
  }
  return out;
}

function memoryKb(pid: number): { rss: number; pss: number; name: string } {
  const status = readFileSync(`/proc/${pid}/status`, "latin1");
  const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
  const name = /Name:\s+(\S+)/.exec(status)?.[1] ?? "?";
  let pss = 0;
  try {
    pss = Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "latin1"))?.[1] ?? 0);
  } catch {}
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
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_STATE_HOME: join(home, "state"),
      XDG_CONFIG_HOME: join(home, "config"),
    },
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
      parts.push(`${m.name} ${(m.rss / 1024).toFixed(0)}`);
    } catch {}
  }
  console.log(
    `memory, host and web processes with three windows loaded: RSS ${(rss / 1024).toFixed(0)} MB, ` +
      `PSS ${(pss / 1024).toFixed(0)} MB (RSS MB by process: ${parts.join(", ")})`,
  );
  await app.stop();
}

// The page's clock ticks in whole milliseconds, too coarse to time one call. Each sample therefore
// times a batch of ten calls in a row and counts a tenth of it per call; the median and p99 are taken
// over those per-call figures (2,000 calls, 200 samples), after 200 calls of warm-up.
async function roundTrip(): Promise<void> {
  const app = await VantleApp.start();
  try {
    for (const [command, args] of [
      ["plugin:app|version", {}],
      ["set_timing", { active: false }],
    ] as const) {
      const out = await app.runAsync<{ perCall: number[]; mean: number }>(
        `const call = () => window.__VANTLE__.invoke(args[0], args[1]).catch(() => null);
         for (let i = 0; i < 200; i++) await call();
         const perCall = [];
         const t0 = performance.now();
         for (let s = 0; s < 200; s++) {
           const a = performance.now();
           for (let i = 0; i < 10; i++) await call();
           const took = (performance.now() - a) / 10;
           perCall.push(took);
         }
         const mean = (performance.now() - t0) / 2000;
         perCall.sort((x, y) => x - y);
         return { perCall, mean };`,
        command,
        args,
      );
      console.log(
        `sync round trip ${command} (2,000 calls): median ${quantile(out.perCall, 0.5).toFixed(3)} ms, ` +
          `p99 ${quantile(out.perCall, 0.99).toFixed(3)} ms, mean ${out.mean.toFixed(3)} ms`,
      );
    }
  } finally {
    await app.stop();
  }
}

async function main(): Promise<void> {
  await coldStart(5);
  await roundTrip();
  await memory();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
