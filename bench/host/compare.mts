// The host side by side with the host as it was at an older commit and with Debian's chromium running
// this tree's page in `--app` windows, from one run: each sample on a virtual display and session bus of
// its own (bench/host/sample.mts under tests/with-display.sh), every program started plainly and
// measured with no driver attached, the sides taking turns round by round, one stand-in hub for all,
// medians printed with their ratios and each aim met or NOT met. Prints; asserts nothing.
//
//   tsx bench/host/compare.mts [rounds] [cpu seconds]      (defaults 3 and 30; make bench uses these)
//   BENCH_QUICK=1: one round and 10 s of CPU, for a look in a few minutes. BENCH_ONLY=host,base,chromium
//   (any of them). BENCH_THREADS=1: each CPU figure's threads printed too, busiest first.
//   BENCH_PERF=<folder>: each CPU figure also recorded by `perf record` into that folder (for looking into).
//   VANTLE_APP=build/app/vantle-desktop must name the built host; the older host is built once into
//   a folder beside its build folder (bench/host/baseline.sh; BENCH_BASE_COMMIT, 13895cf unless
//   told). BENCH_DIST names the page Chromium opens (default ui/dist). BENCH_BASE_APP names another
//   built host to set beside this one in place of the older one (a copy with one change); BENCH_HOST_ENV
//   and BENCH_BASE_ENV give either host side settings of its own ("JSC_useJIT=true").
//
// Every figure's sample runs on the same machine as the others of its run, alike for every side, so a
// ratio holds where the figures themselves move with what else the machine does; the machine's load
// over the run is printed beside them.
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { repo, serveFolder, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";

type Scenario = "focus" | "mini" | "hidden" | "break";
type Drawn = { median: number; mean: number };
type Start = { shownMs: number | null; contentMs: number | null; drawnMs: number | null };
type Figures = {
  signedOut: Start | null;
  signedIn: Start | null;
  rssMb: number;
  pssMb: number;
  anonMb: number;
  cpu: Partial<Record<Scenario, number>>;
  damage: Partial<Record<Scenario, Drawn>>;
  driver: { attached: boolean; how: string };
};
type Side = "host" | "base" | "chromium";

const quick = process.env.BENCH_QUICK === "1";
const rounds = Number(process.argv[2] ?? (quick ? 1 : 3));
const cpuSeconds = Number(process.argv[3] ?? (quick ? 10 : 30));
const baseCommit = process.env.BENCH_BASE_APP ? "the other host" : (process.env.BENCH_BASE_COMMIT ?? "13895cf");
const only = process.env.BENCH_ONLY ? process.env.BENCH_ONLY.split(",") : null;
const program = process.env.VANTLE_APP;
if (!program) throw new Error("VANTLE_APP must name the built host");

function median(xs: number[]): number | null {
  if (xs.length === 0) return null;
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const loadAverage = () => Number(readFileSync("/proc/loadavg", "latin1").split(" ")[0]);
const loads: number[] = [];

/** The older host: built once beside this build folder, else null with the reason printed. */
function baseProgram(): string | null {
  const build = dirname(dirname(program!));
  const built = spawnSync("bash", [join(repo, "bench/host/baseline.sh"), build, baseCommit], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  const path = built.stdout.trim().split("\n").pop();
  if (built.status !== 0 || !path) {
    console.log(`  the host at ${baseCommit} could not be built: its figures are n/a`);
    return null;
  }
  return path;
}

const envOf = (settings = ""): Record<string, string> =>
  Object.fromEntries(
    settings
      .split(/\s+/)
      .filter(Boolean)
      .map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]),
  );
const sideEnv: Record<Side, Record<string, string>> = { host: envOf(process.env.BENCH_HOST_ENV), base: envOf(process.env.BENCH_BASE_ENV), chromium: {} };

function sample(side: Side, config: object): Promise<Figures | null> {
  return new Promise((resolve) => {
    const child = spawn(
      "bash",
      [
        join(repo, "tests/with-display.sh"),
        join(repo, "node_modules/.bin/tsx"),
        join(repo, "bench/host/sample.mts"),
        side === "chromium" ? "chromium" : "host",
        JSON.stringify(config),
      ],
      { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...sideEnv[side], VANTLE_TIME_LIMIT: String(360 + 5 * cpuSeconds) } },
    );
    let out = "";
    let err = "";
    child.stdout.on("data", (b) => (out += b));
    child.stderr.on("data", (b) => (err += b));
    child.on("exit", () => {
      for (const note of out.match(/^NOTE .*$/gm) ?? []) console.log(`  ${side}: ${note.slice(5)}`);
      const line = /^SAMPLE (.*)$/m.exec(out);
      if (!line) {
        console.log(`  ${side}: the sample failed:\n${(out + err).split("\n").slice(-15).join("\n")}`);
        resolve(null);
        return;
      }
      resolve(JSON.parse(line[1]) as Figures);
    });
  });
}

const sides: Side[] = (["host", "base", "chromium"] as const).filter((s) => !only || only.includes(s));
const programs: Partial<Record<Side, string | null>> = {
  host: program,
  base: !sides.includes("base") ? null : (process.env.BENCH_BASE_APP ?? baseProgram()),
};
const hub = await startHub();
const page = await serveFolder(process.env.BENCH_DIST ?? join(repo, "ui/dist"));
try {
  const email = "bench@example.com";
  const password = "side-by-side";
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [{ email, password, name: "Bench" }] }),
  }).then((r) => r.json() as Promise<{ users: { token: string }[] }>);
  const token = seeded.users[0].token;
  const api = <T,>(method: string, path: string, body?: unknown) =>
    fetch(`${hub.url}/api${path}`, {
      method,
      headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => r.json() as Promise<{ data: T }>);
  // The task every sample times: each sample starts its own running pomodoro on it (sample.mts).
  const connection = (await api<{ id: string; provider: string }[]>("GET", "/connections")).data.find((c) => c.provider === "native")!;
  const board = (await api<{ id: string; name: string }>("POST", `/connections/${connection.id}/boards`, { name: "Client work" })).data;
  const task = (await api<{ id: string; title: string }>("POST", `/connections/${connection.id}/boards/${board.id}/tasks`, { title: "Write the report" })).data;
  const timed = { connection_id: connection.id, board_id: board.id, board_name: board.name, task_id: task.id, task_title: task.title };

  const config = { hubUrl: hub.url, pageUrl: page.url, email, password, cpuSeconds, token, task: timed };
  const got: Record<Side, Figures[]> = { host: [], base: [], chromium: [] };
  const began = new Date();
  for (let round = 0; round < rounds; round++) {
    // Each round in another order, so no side always follows the same one.
    const order = sides.map((_, i) => sides[(i + round) % sides.length]!);
    for (const side of order) {
      if (side !== "chromium" && !programs[side]) continue;
      loads.push(loadAverage());
      const figures = await sample(side, { ...config, program: side === "chromium" ? undefined : programs[side] });
      if (figures) {
        // A sample taken with a driver attached is not the program as a user runs it: left out.
        console.log(`  ${side}, round ${round + 1}: driver while sampling: ${figures.driver.how}`);
        if (figures.driver.attached) continue;
        got[side].push(figures);
        // Each sample's own CPU figures, so one a busy moment moved stands out beside the medians.
        const cpu = Object.entries(figures.cpu ?? {})
          .map(([scenario, v]) => `${scenario} ${v} %`)
          .join(", ");
        const start = (t: Start | null) => (t ? `${t.shownMs ?? "n/a"} / ${t.contentMs ?? "n/a"} / ${t.drawnMs ?? "n/a"} ms` : "n/a");
        console.log(
          `  ${side}, round ${round + 1}: CPU ${cpu || "n/a"}; start shown / own frame / drawn, signed out ${start(figures.signedOut)}, signed in ${start(figures.signedIn)}`,
        );
      }
    }
  }
  loads.push(loadAverage());

  const of = (side: Side, pick: (f: Figures) => number | null | undefined) =>
    median(got[side].map(pick).filter((v): v is number => typeof v === "number" && Number.isFinite(v)));
  const show = (v: number | null, unit: string) => (v === null ? "n/a" : `${Number.isInteger(v) ? v : v.toFixed(1)} ${unit}`);
  const ratio = (a: number | null, b: number | null) => (a !== null && b !== null && b > 0 ? a / b : null);
  const aim = (value: number | null, most: number) => (value === null ? "n/a" : verdict(value <= most));
  const base = process.env.BENCH_BASE_APP ? baseCommit : `the host at ${baseCommit}`;

  console.log(
    `side by side: this host, ${base}, chromium --app with this page (${got.host.length}, ${got.base.length} and ${got.chromium.length} samples, medians; ` +
      `${cpuSeconds} s a figure; begun ${began.toISOString().slice(0, 16)}Z; load average ${Math.min(...loads).toFixed(1)} to ${Math.max(...loads).toFixed(1)} on ${spawnSync("nproc", { encoding: "utf8" }).stdout.trim()} cores):`,
  );
  const startRows: [string, (f: Figures) => number | null | undefined][] = [
    ["signed out: exec → window shown", (f) => f.signedOut?.shownMs],
    ["signed out: exec → the page's own first frame", (f) => f.signedOut?.contentMs],
    ["signed out: exec → the sign-in form drawn", (f) => f.signedOut?.drawnMs],
    ["signed in: exec → window shown", (f) => f.signedIn?.shownMs],
    ["signed in: exec → the page's own first frame", (f) => f.signedIn?.contentMs],
    ["signed in: exec → the Focus screen drawn", (f) => f.signedIn?.drawnMs],
  ];
  console.log("  start, read off the screen alike for every side (medians of the alternated starts):");
  for (const [label, pick] of startRows) {
    const [h, b, c] = [of("host", pick), of("base", pick), of("chromium", pick)];
    const r = ratio(h, c);
    console.log(
      `    ${label}: host ${show(h, "ms")}, ${baseCommit} ${show(b, "ms")}, chromium ${show(c, "ms")}; host ÷ chromium ${r === null ? "n/a" : r.toFixed(2)}`,
    );
  }
  const rows: [string, (f: Figures) => number | null | undefined, string][] = [
    ["PSS sum, three windows", (f) => f.pssMb, "MB"],
    ["RSS sum, three windows", (f) => f.rssMb, "MB"],
    ["anonymous memory sum, three windows", (f) => f.anonMb, "MB"],
  ];
  console.log("  memory, signed out, the three windows loaded:");
  for (const [label, pick, unit] of rows) {
    const [h, b, c] = [of("host", pick), of("base", pick), of("chromium", pick)];
    const r = ratio(h, c);
    console.log(
      `    ${label}: host ${show(h, unit)}, ${baseCommit} ${show(b, unit)}, chromium ${show(c, unit)}; host ÷ chromium ${r === null ? "n/a" : r.toFixed(2)}`,
    );
  }

  const cpuRows: [string, Scenario][] = [
    ["Focus ring shown", "focus"],
    ["break ring shown", "break"],
    ["mini timer shown", "mini"],
    ["running timer hidden", "hidden"],
  ];
  console.log("  CPU of a running timer, % of a core:");
  for (const [label, scenario] of cpuRows) {
    const [h, b, c] = [of("host", (f) => f.cpu?.[scenario]), of("base", (f) => f.cpu?.[scenario]), of("chromium", (f) => f.cpu?.[scenario])];
    const byBase = ratio(h, b);
    const byShell = ratio(h, c);
    const fmt = (r: number | null) => (r === null ? "n/a" : r.toFixed(2));
    console.log(
      `    ${label}: host ${show(h, "%")}, ${baseCommit} ${show(b, "%")}, chromium ${show(c, "%")}; host ÷ ${baseCommit} ${fmt(byBase)}, host ÷ chromium ${fmt(byShell)}`,
    );
  }
  console.log("  repaint per second (X damage; the median second, and the mean), px:");
  for (const [label, scenario] of cpuRows.filter(([, s]) => s !== "hidden")) {
    const cell = (side: Side) => {
      const m = of(side, (f) => f.damage?.[scenario]?.median);
      const a = of(side, (f) => f.damage?.[scenario]?.mean);
      return m === null ? "n/a" : `${Math.round(m)} (mean ${Math.round(a ?? 0)})`;
    };
    console.log(`    ${label}: host ${cell("host")}, ${baseCommit} ${cell("base")}, chromium ${cell("chromium")}`);
  }

  console.log("  aims:");
  const cpu = (side: Side, s: Scenario) => of(side, (f) => f.cpu?.[s]);
  const aimLine = (label: string, r: number | null, most: number) =>
    console.log(`    ${label}, ≤ ${most}×: ${r === null ? "n/a" : r.toFixed(2)}, ${aim(r, most)}`);
  for (const [label, scenario] of cpuRows.slice(0, 3)) {
    aimLine(`CPU, ${label}, against ${base}`, ratio(cpu("host", scenario), cpu("base", scenario)), 0.3);
    aimLine(`CPU, ${label}, against chromium`, ratio(cpu("host", scenario), cpu("chromium", scenario)), 0.5);
  }
  aimLine("CPU, running timer hidden, against chromium", ratio(cpu("host", "hidden"), cpu("chromium", "hidden")), 0.5);
  const pss = ratio(
    of("host", (f) => f.pssMb),
    of("chromium", (f) => f.pssMb),
  );
  aimLine(
    `anonymous memory, three windows, against chromium (PSS ${pss === null ? "n/a" : pss.toFixed(2)}×)`,
    ratio(
      of("host", (f) => f.anonMb),
      of("chromium", (f) => f.anonMb),
    ),
    0.35,
  );
} finally {
  await page.close();
  await hub.close();
}
