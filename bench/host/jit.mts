// The heavy screens in the real host with the engine's JavaScript tiers set one way and another, side by
// side: the Board of 2,000 cards as a Kanban (entering it, dragging a card) and as a list, the Stats
// screen's year over 50,000 sessions, and the queue window with 500 cards, each start of the built
// vantle-desktop measured by bench/host/screens.mts on a display of its own, the settings taking turns
// round by round against one stand-in hub. Prints each setting's figures against the screens' aims, and
// whether every aim was met; asserts nothing.
//
//   VANTLE_APP=build/app/vantle-desktop tsx bench/host/jit.mts [rounds] [setting …]
//
// A setting is a list of the engine's variables ("JSC_useJIT=true JSC_useDFGJIT=false"; "" for the app
// as built, which sets its own). Without settings: interpreted only, the baseline tier, every tier, and
// the app as built. Rounds: 3 unless told. BENCH_SCREENS=board,list,stats,queue (any of them) measures
// only those. The machine's load over the run is printed beside the figures.
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { repo, startHub } from "../../tests/e2e-browser/harness.mjs";
import { verdict } from "../aims.mjs";
import { dragLine, idleLine, listLine, median, routeLine } from "../board/measure.mjs";
import { seedBigBoard } from "../board/seed.mjs";
import { queueLines } from "../queue/measure.mjs";
import { seedQueue } from "../queue/seed.mjs";
import { seedSessions } from "../stats/seed.mjs";

type Frames = { frames: number[]; long: number[] | null };
type Figures = {
  board?: { shown: number; cold: number; cached: number[]; drag: Frames | null; idle: Frames | null };
  list?: number;
  rows?: number;
  stats?: { cold: number; cached: number[]; days: number };
  queue?: { opens: number[]; moves: { ms: number; work: number; frames: number }[]; standing: number[]; scrolling: number[] };
};

const program = process.env.VANTLE_APP;
if (!program) throw new Error("VANTLE_APP must name the built host");
const rounds = Number(process.argv[2] ?? 3);
const settings = process.argv.length > 3 ? process.argv.slice(3) : ["JSC_useJIT=false", "JSC_useJIT=true JSC_useDFGJIT=false", "JSC_useJIT=true", ""];
const envOf = (setting: string): Record<string, string> =>
  Object.fromEntries(
    setting
      .split(/\s+/)
      .filter(Boolean)
      .map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]),
  );
const nameOf = (setting: string) => setting || "as built";
const loadAverage = () => Number(readFileSync("/proc/loadavg", "latin1").split(" ")[0]);
const loads: number[] = [];

function sample(setting: string, config: object): Promise<Figures | null> {
  return new Promise((resolve) => {
    const child = spawn(
      "bash",
      [join(repo, "tests/with-display.sh"), join(repo, "node_modules/.bin/tsx"), join(repo, "bench/host/screens.mts"), JSON.stringify(config)],
      {
        stdio: ["ignore", "pipe", "pipe"],
        // The engine's variables given here stay: the app sets its own only where none is set.
        env: { ...process.env, ...envOf(setting), VANTLE_APP: program, VANTLE_TIME_LIMIT: "600" },
      },
    );
    let out = "";
    child.stdout.on("data", (b) => (out += b));
    child.stderr.on("data", (b) => (out += b));
    child.on("exit", () => {
      const line = /^SAMPLE (.*)$/m.exec(out);
      if (!line)
        console.log(
          `  ${nameOf(setting)}: the sample failed:\n${out
            .split("\n")
            .slice(-15)
            .map((l) => l.slice(0, 300))
            .join("\n")}`,
        );
      resolve(line ? (JSON.parse(line[1]!) as Figures) : null);
    });
  });
}

const hub = await startHub();
try {
  const user = { name: "Ada Lovelace", email: "ada@example.com", password: "analytical-engine" };
  const seeded = await fetch(`${hub.url}/__test/seed`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ users: [user] }),
  }).then((r) => r.json() as Promise<{ users: { id: number; token: string }[] }>);
  const { id, token } = seeded.users[0]!;
  // Answered already, so the first-run question does not cover the screens.
  await fetch(`${hub.url}/api/me/settings`, {
    method: "PUT",
    headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ blocks: false, default_mode: "open" }),
  });
  // The big board first, so the Board screen opens on it.
  await seedBigBoard(hub.url, id, user.name, 2000);
  const queue = await seedQueue(hub.url, { id, token });
  const yearStart = Date.UTC(new Date().getUTCFullYear(), 0, 1);
  await seedSessions(hub.url, token, yearStart, Date.now());
  const config = {
    hubUrl: hub.url,
    email: user.email,
    password: user.password,
    token,
    screens: process.env.BENCH_SCREENS?.split(",") ?? ["board", "list", "stats", "queue"],
    queue,
  };

  const got = new Map<string, Figures[]>(settings.map((s) => [s, []]));
  const began = new Date();
  for (let round = 0; round < rounds; round++) {
    // Each round in another order, so no setting always follows the same one.
    const order = settings.map((_, i) => settings[(i + round) % settings.length]!);
    for (const setting of order) {
      loads.push(loadAverage());
      const figures = await sample(setting, config);
      if (figures) got.get(setting)!.push(figures);
    }
  }
  loads.push(loadAverage());

  console.log(
    `the heavy screens in the real host by the engine's settings (${rounds} rounds, in turn; begun ${began.toISOString().slice(0, 16)}Z; ` +
      `load average ${Math.min(...loads).toFixed(1)} to ${Math.max(...loads).toFixed(1)} on ${spawnSync("nproc", { encoding: "utf8" }).stdout.trim()} cores):`,
  );
  for (const setting of settings) {
    const samples = got.get(setting)!;
    console.log(`  ${nameOf(setting)} (${samples.length} samples; medians, frames of every sample together):`);
    if (samples.length === 0) continue;
    const lines: string[] = [];
    const boards = samples.flatMap((s) => (s.board ? [s.board] : []));
    if (boards.length) {
      lines.push(
        routeLine(
          median(boards.map((b) => b.shown)),
          median(boards.map((b) => b.cold)),
          boards.flatMap((b) => b.cached),
        ),
      );
      const drags = boards.flatMap((b) => (b.drag ? [b.drag] : []));
      lines.push(
        drags.length
          ? dragLine(
              drags.flatMap((d) => d.frames),
              null,
            )
          : "dragging over three columns: not measured",
      );
      const idle = boards.flatMap((b) => b.idle?.frames ?? []);
      if (idle.length) lines.push(`  ${idleLine(idle)}`);
    }
    const lists = samples.flatMap((s) => (typeof s.list === "number" ? [s.list] : []));
    if (lists.length) lines.push(listLine(median(lists), median(samples.map((s) => s.rows ?? 0))));
    const years = samples.flatMap((s) => (s.stats ? [s.stats] : []));
    if (years.length) {
      const cold = median(years.map((y) => y.cold));
      const cached = median(years.flatMap((y) => y.cached));
      lines.push(
        `the Stats screen's year (${median(years.map((y) => y.days))} days) from the click to its heat map drawn: first ${cold.toFixed(0)} ms (aim 500, as entering a route: ${verdict(cold < 500)}); ` +
          `again, its figures cached: median ${cached.toFixed(0)} ms (aim 200: ${verdict(cached < 200)})`,
      );
    }
    const queues = samples.flatMap((s) => (s.queue ? [s.queue] : []));
    if (queues.length)
      lines.push(
        ...queueLines({
          opens: queues.flatMap((q) => q.opens),
          moves: queues.flatMap((q) => q.moves),
          standing: queues.flatMap((q) => q.standing),
          scrolling: queues.flatMap((q) => q.scrolling),
        }),
      );
    for (const line of lines) console.log(`    ${line}`);
    const missed = lines.filter((l) => l.includes("NOT met")).length;
    console.log(`    every screen's aim with ${nameOf(setting)}: ${missed === 0 ? "met" : `NOT met (${missed} line(s) missed)`}`);
  }
} finally {
  await hub.close();
}
